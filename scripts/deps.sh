#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
# Meant to be sourced by the other scripts; does nothing on a machine that has them all.
kovalt_need=()
command -v cmake   >/dev/null 2>&1 || kovalt_need+=(cmake)
command -v ninja   >/dev/null 2>&1 || kovalt_need+=(ninja-build)
command -v g++     >/dev/null 2>&1 || kovalt_need+=(g++)
command -v clang++ >/dev/null 2>&1 || kovalt_need+=(clang)
[ -e /usr/include/gtest/gtest.h ] || kovalt_need+=(libgtest-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || kovalt_need+=(libclang-rt-dev)
[ -x /usr/games/stockfish ] || command -v stockfish >/dev/null 2>&1 || kovalt_need+=(stockfish)
[ -x /usr/games/polyglot ] || command -v polyglot >/dev/null 2>&1 || kovalt_need+=(polyglot)
[ -x /usr/games/toga2 ] || command -v toga2 >/dev/null 2>&1 || kovalt_need+=(toga2)
command -v node    >/dev/null 2>&1 || kovalt_need+=(nodejs)
command -v npm     >/dev/null 2>&1 || kovalt_need+=(npm)
if [ ${#kovalt_need[@]} -gt 0 ]; then
  echo "installing: ${kovalt_need[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${kovalt_need[@]}" >/dev/null
fi
# Debian puts its chess engines in /usr/games.
case ":$PATH:" in *:/usr/games:*) ;; *) export PATH="$PATH:/usr/games" ;; esac

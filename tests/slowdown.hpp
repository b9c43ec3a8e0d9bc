#pragma once
// Sanitizer builds run many times slower, and their exit checks (the leak scan over the
// whole heap) take time of their own: test bounds on how soon something happens are
// scaled by this.
namespace kovalt::testing {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int slowdown = 10;
#else
constexpr int slowdown = 1;
#endif
}  // namespace kovalt::testing

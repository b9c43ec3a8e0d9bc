#include <cstdio>

int main() {
    std::fputs("usage: kovalt --engine <engine> --file <epd file> [options]\n", stderr);
    return 0;
}

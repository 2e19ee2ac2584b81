// The baseline of the start-up benchmark: a program linked with the application's libraries (every shared
// library they need is loaded, as for the application) that says "idle" at once.
#include <cstdio>

int main() {
    std::fputs("idle\n", stdout);
    std::fflush(stdout);
    return 0;
}

#include <cstdio>

int main() {
    std::puts("zolt-station-sim: the simulated machine is not built yet");
    return 0;
}

// Stages a write, says so on standard output, then waits to be interrupted: the file layer's
// interrupt cleanup is tested through a real process and a real signal.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "image/system/file_io.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    vorlane::installInterruptCleanup();
    vorlane::SafeWriteBatch batch;
    const std::vector<std::uint8_t> data(4096, 7);
    batch.stage(argv[1], data);
    std::puts("staged");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

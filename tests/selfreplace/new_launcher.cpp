// The new launcher of the self-replacement test: records that it ran, and from which file, in
// "new-launcher-ran" in the current folder.
#include "platform/Process.h"
#include "platform/Text.h"

#include <cstdio>
#include <fstream>

int main()
{
    std::ofstream marker("new-launcher-ran.part", std::ios::binary);
    marker << platform::ToUtf8(platform::ExecutablePath()) << "\n";
    marker.close();
    // Appears whole or not at all, so the test never reads half of it.
    std::rename("new-launcher-ran.part", "new-launcher-ran");
    return 0;
}

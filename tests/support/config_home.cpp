// Every game a test starts, in this process or as a program of its own, keeps its settings in a
// folder of the test run's, never in the player's: XDG_CONFIG_HOME is set before any test runs.
#include <cstdlib>

#include "support/temp_dir.h"

namespace {
struct ConfigHome {
    TempDir folder;
    ConfigHome() { ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1); }
};
const ConfigHome g_configHome;
}  // namespace

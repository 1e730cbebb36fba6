// The unit tests' private mount namespace over the appliance's fixed report directories.
#ifndef UPDATER_TESTS_UNIT_PRIVATE_PATHS_H
#define UPDATER_TESTS_UNIT_PRIVATE_PATHS_H

// True once the test binary runs with private /tmp and /var/log (entered only as root). A test
// whose routine writes the fixed report files checks it in SetUp and skips without it.
bool InPrivateAppliancePaths();

#endif

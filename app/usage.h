// What `orvela --help` prints: the command line, the keys, the settings (from
// the settings table) and the environment.
#pragma once
#include <string>

std::string UsageText();

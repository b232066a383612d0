// The settings file of this run: the candidates from the executable's place,
// the environment and the install layout, and their description for --help.
#pragma once
#include <string>

#include "settings/settings_file_choice.h"

orvela::settings::SettingsFileChoice SettingsFileChoiceOfThisRun();

// "Settings file: PATH" (or that there is none), then every candidate in
// order with what was found there.
std::string DescribeSettingsFileChoice(const orvela::settings::SettingsFileChoice& choice);

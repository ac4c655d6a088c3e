// A private folder for the files the engine's targets hand to code that
// opens files by name; it is removed with its files when the process ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fuzzing {

// The folder's path, created on first use.
const std::string& scratch_folder();

// Writes `bytes` to the file `name` in the folder; returns its path.
std::string write_scratch_file(const std::string& name, std::string_view bytes);

} // namespace fuzzing

#pragma once

#include <optional>
#include <string>

// Window placement kept in a small INI file: one section, the keys Left, Top,
// Width, Height and Maximized. Plain file work, no widgets. Other sections and
// keys of the file are kept as they are when the placement is written.
namespace placement {

struct TPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;

  bool operator==(const TPlacement &) const = default;
};

// The placement stored in `section` of the INI file at `path`. Section and key
// names compare without regard to case. Nothing when the file or section is
// missing, a key is missing or not a whole number, or the size is not positive.
std::optional<TPlacement> ReadPlacement(const std::string &path, const std::string &section);

// Stores the placement in `section`, creating the file (and its folder) when
// missing and replacing the file as a whole. False when it cannot be written.
bool WritePlacement(const std::string &path, const std::string &section, const TPlacement &place);

} // namespace placement

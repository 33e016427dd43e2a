#include "FormPlacement.h"

#include "platform/FileSave.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>


namespace placement {

namespace {

std::string Trim(const std::string &text)
{
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool SameName(const std::string &a, const std::string &b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "[name]" -> name; anything else -> nothing.
std::optional<std::string> SectionName(const std::string &line)
{
  const std::string t = Trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
    return Trim(t.substr(1, t.size() - 2));
  return std::nullopt;
}

// "key=value" -> key (trimmed); nothing for comments and lines without '='.
std::optional<std::string> KeyName(const std::string &line)
{
  const std::string t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#')
    return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string::npos)
    return std::nullopt;
  return Trim(t.substr(0, eq));
}

std::vector<std::string> ReadLines(const std::string &path)
{
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::optional<int> ParseInt(const std::string &text)
{
  const std::string t = Trim(text);
  int value = 0;
  const char *end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, value);
  if (t.empty() || ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

const char *const Keys[] = {"Left", "Top", "Width", "Height", "Maximized"};

std::map<std::string, std::string> PlacementValues(const TPlacement &place)
{
  return {{"Left", std::to_string(place.Left)},
          {"Top", std::to_string(place.Top)},
          {"Width", std::to_string(place.Width)},
          {"Height", std::to_string(place.Height)},
          {"Maximized", place.Maximized ? "1" : "0"}};
}

} // namespace

std::optional<TPlacement> ReadPlacement(const std::string &path, const std::string &section)
{
  std::map<std::string, int> found;
  bool inSection = false;
  for (const std::string &line : ReadLines(path)) {
    if (const auto name = SectionName(line)) {
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection)
      continue;
    const auto key = KeyName(line);
    if (!key)
      continue;
    for (const char *wanted : Keys) {
      if (SameName(*key, wanted) && !found.count(wanted)) {
        const auto value = ParseInt(line.substr(line.find('=') + 1));
        if (!value)
          return std::nullopt;
        found[wanted] = *value;
      }
    }
  }
  for (const char *wanted : Keys)
    if (!found.count(wanted))
      return std::nullopt;
  TPlacement place;
  place.Left = found["Left"];
  place.Top = found["Top"];
  place.Width = found["Width"];
  place.Height = found["Height"];
  place.Maximized = found["Maximized"] != 0;
  if (place.Width <= 0 || place.Height <= 0)
    return std::nullopt;
  return place;
}

bool WritePlacement(const std::string &path, const std::string &section, const TPlacement &place)
{
  const std::vector<std::string> lines = ReadLines(path);
  std::map<std::string, std::string> pending = PlacementValues(place);
  std::vector<std::string> out;

  // Appends the keys of our section that were not in the file yet.
  auto flushPending = [&]() {
    for (const char *key : Keys) {
      const auto it = pending.find(key);
      if (it != pending.end()) {
        out.push_back(std::string(key) + "=" + it->second);
        pending.erase(it);
      }
    }
  };

  bool inSection = false;
  bool sawSection = false;
  for (const std::string &line : lines) {
    if (const auto name = SectionName(line)) {
      if (inSection)
        flushPending();
      inSection = SameName(*name, section);
      sawSection = sawSection || inSection;
      out.push_back(line);
      continue;
    }
    if (inSection) {
      if (const auto key = KeyName(line)) {
        bool replaced = false;
        for (const char *wanted : Keys) {
          if (SameName(*key, wanted)) {
            const auto it = pending.find(wanted);
            if (it != pending.end()) {
              out.push_back(std::string(wanted) + "=" + it->second);
              pending.erase(it);
            }
            replaced = true;  // a repeated key is dropped
            break;
          }
        }
        if (replaced)
          continue;
      }
    }
    out.push_back(line);
  }
  if (inSection)
    flushPending();
  if (!sawSection) {
    if (!out.empty() && !Trim(out.back()).empty())
      out.emplace_back();
    out.push_back("[" + section + "]");
    flushPending();
  }

  std::error_code ec;
  const std::filesystem::path target(path);
  if (target.has_parent_path())
    std::filesystem::create_directories(target.parent_path(), ec);
  std::string text;
  for (const std::string &line : out)
    text += line + "\n";
  // Saved as every file of the program: whole on the disk before it takes
  // the old file's place, at the end of a chain of links, never over a file
  // the user may not write.
  return platform::SaveFileWhole(QFile::decodeName(QByteArray::fromStdString(path)), QByteArray::fromStdString(text));
}

} // namespace placement

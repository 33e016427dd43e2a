#include "FormPlacement.h"

#include "platform/FileSave.h"
#include "platform/TextLines.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The largest placement file read: far more than a few sections of keys.
constexpr off_t kMaxPlacementFileBytes = 1 << 20;

bool sameState(const struct stat &a, const struct stat &b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file's bytes as they stood; empty when it is not there. Nothing when
// it is there but no regular file, too large, cannot be read to its end, or
// changed while it was read: a file read in part would be written back so.
std::optional<std::string> ReadWhole(const std::string &path)
{
  // O_NONBLOCK: a FIFO without a writer would hold open() until one came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? std::optional<std::string>(std::string()) : std::nullopt;
  std::string bytes;
  struct stat before {}, after {}, named {};
  bool ok = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && before.st_size <= kMaxPlacementFileBytes;
  char chunk[4096];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n >= 0 && off_t(bytes.size()) + n <= kMaxPlacementFileBytes;
    if (n <= 0)
      break;
    bytes.append(chunk, std::size_t(n));
  }
  ok = ok && ::fstat(fd, &after) == 0 && ::stat(path.c_str(), &named) == 0 && sameState(before, after) &&
       sameState(before, named);
  ::close(fd);
  return ok ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

// The file's lines, as every text file of the program is read
// (platform::TextLines): after a UTF-8 byte order mark, at LF, CR LF or, when
// the first line ends so, CR alone, where a LF or CR LF ends a line too.
// Nothing for a file of UTF-16, which would read as no placement and be
// written over. Empty when the file is not there.
std::optional<std::vector<std::string>> ReadLines(const std::string &path)
{
  std::optional<std::string> bytes = ReadWhole(path);
  if (!bytes)
    return std::nullopt;
  const QByteArrayView text(bytes->data(), qsizetype(bytes->size()));
  if (!platform::TextCodingFault(text).isEmpty())
    return std::nullopt;
  std::vector<std::string> lines;
  for (const QByteArray &line : platform::TextLines(text))
    lines.push_back(line.toStdString());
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
  const std::optional<std::vector<std::string>> lines = ReadLines(path);
  if (!lines)
    return std::nullopt;
  for (const std::string &line : *lines) {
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
  // A file there that cannot be read whole is never written over.
  const std::optional<std::vector<std::string>> read = ReadLines(path);
  if (!read)
    return false;
  const std::vector<std::string> &lines = *read;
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

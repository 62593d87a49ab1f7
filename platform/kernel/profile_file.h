// Internal to the platform: one profile (INI) file as its lines, with the sections and keys found in
// them. The profile calls (profileapi.h) read through it and edit its lines in place.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "windows.h"

namespace platform {

// Case-blind hashing and comparison of names, as the profile calls compare them. The indexes hold
// views of names that the ProfileFile itself owns, so a ProfileFile is moved, never copied.
struct NoCaseHash {
  size_t operator()(std::u16string_view s) const;
};
struct NoCaseEqual {
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};
using NameIndex = std::unordered_map<std::u16string_view, size_t, NoCaseHash, NoCaseEqual>;

enum class ProfileEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

struct ProfileEntry {
  std::u16string key;    // blanks around it dropped
  std::u16string value;  // blanks around it dropped, quotes kept
  bool hasValue = false; // the line has an '='
  bool comment = false;  // the line starts with ';'
  size_t line = 0;
};

struct ProfileSection {
  std::u16string name;                    // "" for the lines before the first header
  size_t header = std::u16string::npos;   // line of "[name]"; npos for the lines before it
  size_t last = std::u16string::npos;     // last non-blank line of the section (its header when empty)
  size_t end = 0;                         // one past the section's last line (the next header)
  std::vector<ProfileEntry> entries;
  NameIndex keyIndex;                     // key -> first entry with '='
};

struct ProfileFile {
  ProfileFile() = default;
  ProfileFile(ProfileFile&&) = default;
  ProfileFile& operator=(ProfileFile&&) = default;
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  ProfileEncoding encoding = ProfileEncoding::kUtf16Le;
  bool exists = false;
  std::vector<std::u16string> lines;
  std::vector<ProfileSection> sections;   // [0]: the lines before the first header
  NameIndex sectionIndex;                 // name -> first section

  void Parse();  // rebuilds sections and indexes from lines

  // The first section of that name (case-blind); the first key of that name in it.
  const ProfileSection* FindSection(std::u16string_view name) const;
  const ProfileEntry* FindValue(std::u16string_view section, std::u16string_view key) const;

  std::vector<std::u16string> SectionNames() const;
  std::vector<std::u16string> KeyNames(const ProfileSection& s) const;
  std::vector<std::u16string> SectionLines(const ProfileSection& s) const;

  // Edits: `lines` starts as a copy of this file's lines and is changed as the edit asks (this
  // file's parse tells where). Each returns whether anything changed.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                std::vector<std::u16string>* lines) const;
  bool DeleteKey(std::u16string_view section, std::u16string_view key, std::vector<std::u16string>* lines) const;
  bool DeleteSection(std::u16string_view section, std::vector<std::u16string>* lines) const;
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& content,
                      std::vector<std::u16string>* lines) const;
};

// Bytes of a file to its lines (ended by CR LF, LF or CR), telling the encoding: UTF-16 (either order) or UTF-8
// by their byte-order marks, otherwise ANSI (code page 1252).
std::vector<std::u16string> DecodeProfileText(const std::string& bytes, ProfileEncoding* encoding);
// Lines to bytes in `encoding`, a byte-order mark first where it has one, each line ended CR LF.
std::string EncodeProfileText(const std::vector<std::u16string>& lines, ProfileEncoding encoding);

// One pair of matching single or double quotes around a value removed.
std::u16string StripProfileQuotes(std::u16string_view value);

// Drops every cached parse (the next call reads the files again).
void FlushProfileCache();

}  // namespace platform

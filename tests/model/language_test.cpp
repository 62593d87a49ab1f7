// The user-interface language list and the string and dialog resource libraries, checked against
// the real resource libraries of the build installed into a fresh machine's driver folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/language_list.h"
#include "model/paper_tables.h"
#include "kernel/modules.h"
#include "model/resource_library.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

const char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3";
const std::u16string kDriverFolderW = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

std::u16string DriverPath(const std::u16string& file) { return kDriverFolderW + file; }

// The built library of that file name, wherever the build tree keeps it.
std::filesystem::path BuiltLibrary(const std::string& file) {
  const std::filesystem::path root = testing_support::BinaryDir();
  for (const char* folder : {"bin", "lib", "platform/addons"}) {
    std::filesystem::path candidate = root / folder / file;
    if (std::filesystem::exists(candidate)) return candidate;
  }
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && it->path().filename() == file) return it->path();
  }
  return {};
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// A fresh machine with the driver folder and the language key's values.
class LanguageMachine : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HMODULE module : loaded_) FreeResourceDll(module);
  }

  // Copies built libraries into the driver folder, optionally under another name.
  void Install(const std::string& built, const std::string& as = "") {
    const std::filesystem::path source = BuiltLibrary(built);
    ASSERT_FALSE(source.empty()) << built << " is not in the build tree";
    const std::filesystem::path target =
        std::filesystem::path(machine_.host(kDriverFolder)) / (as.empty() ? built : as);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  }

  void InstallFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(TestMachine::WriteFile(machine_.host(std::string(kDriverFolder) + "/" + name),
                                       bytes));
  }

  static void SetValue(LPCWSTR keyPath, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetDword(LPCWSTR name, DWORD value, LPCWSTR keyPath = KELV_LANGUAGE_KEY) {
    SetValue(keyPath, name, REG_DWORD, &value, sizeof value);
  }
  static void SetText(LPCWSTR name, const std::u16string& text) {
    SetValue(KELV_LANGUAGE_KEY, name, REG_SZ, text.c_str(),
             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  static void SetLanguage(DWORD langId) { SetDword(u"LanguageID", langId); }

  // Loads through LoadResourceDll and frees the module when the test ends.
  HMODULE Load(const std::u16string& name) {
    HMODULE module = LoadResourceDll(name.c_str());
    if (module != NULL) loaded_.push_back(module);
    return module;
  }
  void Free(HMODULE module) {
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
      if (*it == module) {
        loaded_.erase(it);
        break;
      }
    }
    EXPECT_TRUE(FreeResourceDll(module));
  }

  static std::u16string FileOf(HMODULE module) {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::u16string full(path, length);
    return full.substr(full.find_last_of(u'\\') + 1);
  }

  static std::u16string String(HMODULE module, UINT id) {
    WCHAR text[128] = {};
    int length = LoadLocalizedString(module, id, text, 128);
    return std::u16string(text, length > 0 ? length : 0);
  }

  static std::vector<int> List() {
    int list[kUiLanguageListSize];
    int count = GetUiLanguageList(list);
    std::vector<int> result(list, list + count);
    EXPECT_EQ(list[count], -1);
    return result;
  }

  TestMachine machine_;
  std::vector<HMODULE> loaded_;
};

// The caption of a DLGTEMPLATEEX without menu or class: after the 26-byte header and two empty
// ordinals.
std::u16string DialogCaption(LPCVOID dialogTemplate) {
  const WORD* words = static_cast<const WORD*>(dialogTemplate);
  if (words[0] != 1 || words[1] != 0xFFFF || words[13] != 0 || words[14] != 0) return u"?";
  return std::u16string(reinterpret_cast<const char16_t*>(words + 15));
}

TEST(LanguageTable, OffsetsAreTheRowsInThousands) {
  for (int row = 0; row < kLanguageTableRows; ++row)
    EXPECT_EQ(kLanguageTable[row].stringOffset, row * 1000) << row;
  EXPECT_EQ(kLanguageTable[0].langId, 1033);
  EXPECT_EQ(std::u16string(kLanguageTable[4].abbreviation), u"ENG");
  EXPECT_EQ(kLanguageTable[4].langId, 2057);
  EXPECT_EQ(std::u16string(kLanguageTable[24].abbreviation), u"KOR");
}

TEST_F(LanguageMachine, StringOffsetByTablePrimaryFormAndRegistry) {
  struct Case {
    int langId;
    WORD offset;
  };
  const Case cases[] = {
      {1033, 0},     {1041, 1000},  {2057, 4000}, {1042, 24000},
      {3081, 0},      // English (Australia): through its primary form 1033
      {2055, 7000},   // German (Switzerland): through German 1031
      {3082, 13000},  // Spanish (modern sort): through 1034
      {2070, 12000},  // Portuguese (Portugal) is a row of its own
      {1046, 0},      // Portuguese (Brazil) is its own primary form and in no row
      {1078, 0},      // Afrikaans: in no row
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetLanguageStringOffset(c.langId, u"C:\\X\\KELVS.DLL"), c.offset) << c.langId;

  // The library's own subkey wins, first by the LANGID, then by its primary form; only the low
  // 16 bits of the value count.
  const std::u16string subkey = std::u16string(KELV_LANGUAGE_KEY) + u"\\C:\\X\\KELVS.DLL";
  SetDword(u"1041", 4000, subkey.c_str());
  SetDword(u"1033", 0x10000 + 500, subkey.c_str());
  EXPECT_EQ(GetLanguageStringOffset(1041, u"C:\\X\\KELVS.DLL"), 4000);
  EXPECT_EQ(GetLanguageStringOffset(3081, u"C:\\X\\KELVS.DLL"), 500);
  EXPECT_EQ(GetLanguageStringOffset(2057, u"C:\\X\\KELVS.DLL"), 500);  // primary form 1033
  EXPECT_EQ(GetLanguageStringOffset(1031, u"C:\\X\\KELVS.DLL"), 7000);
  // Another library's name reads no subkey.
  EXPECT_EQ(GetLanguageStringOffset(1041, u"C:\\X\\OTHER.DLL"), 1000);
}

TEST_F(LanguageMachine, LanguageListFromRegistryAndLocale) {
  // No key at all: the user's locale (American English here), its primary form and 1033.
  EXPECT_EQ(List(), (std::vector<int>{1033, 1033, 1033}));

  // Japanese preferred on an English system: its primary form equals it; duplicates stay.
  SetLanguage(1041);
  EXPECT_EQ(List(), (std::vector<int>{1041, 1041, 1033, 1033, 1033}));

  // British English with a German fallback: six entries, the most the list holds.
  SetLanguage(2057);
  SetDword(u"DefaultLanguageID", 1031);
  EXPECT_EQ(List(), (std::vector<int>{2057, 1033, 1033, 1033, 1031, 1033}));

  // Only the low 16 bits count; a language the system does not know is left out, and the
  // fallback's primary form is never added.
  SetLanguage(0x10000 + 1031);
  SetDword(u"DefaultLanguageID", 0x7FF);
  EXPECT_EQ(List(), (std::vector<int>{1031, 1031, 1033, 1033, 1033}));
  SetDword(u"DefaultLanguageID", 0x7C07);  // an unknown sublanguage of German
  EXPECT_EQ(List(), (std::vector<int>{1031, 1031, 1033, 1033, 1033}));

  // An unknown sublanguage of English still brings in its primary form.
  SetLanguage(0x7C09);
  EXPECT_EQ(List(), (std::vector<int>{1033, 1033, 1033, 1033}));

  // The user's own locale comes from the machine's language.
  SetLanguage(1041);
  SetDword(u"DefaultLanguageID", 1036);
  setenv("PRINTHOST_LANGID", "0407", 1);
  EXPECT_EQ(List(), (std::vector<int>{1041, 1041, 1031, 1031, 1036, 1033}));
  unsetenv("PRINTHOST_LANGID");
}

TEST_F(LanguageMachine, PerLanguageLibraryWalksTheList) {
  Install("KELVSENU.DLL");
  Install("KELVSENG.DLL");
  const std::u16string name = DriverPath(u"KELVS%s.DLL");

  HMODULE module = Load(name);  // no language key: American English
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSENU.DLL");
  EXPECT_EQ(FindResourceLibrarySlot(module), kNoResourceSlot);  // per-language files take no slot
  EXPECT_EQ(String(module, 9806), u"Card Stock");
  Free(module);

  SetLanguage(2057);
  module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSENG.DLL");
  EXPECT_EQ(String(module, 9806), u"Card");
  EXPECT_EQ(String(module, 2902), u"mm");
  Free(module);

  // Japanese is missing and there is no last-resort file: JPN, LOC, JPN, LOC, then ENU, each
  // by its full path.
  SetLanguage(1041);
  platform::ClearRecordedLoads();
  module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSENU.DLL");
  std::vector<std::string> tried;
  for (const platform::LoadRecord& load : platform::RecordedLoads()) tried.push_back(Utf8(load.name));
  const std::string folder = Utf8(kDriverFolderW);
  EXPECT_EQ(tried, (std::vector<std::string>{folder + "KELVSJPN.DLL", folder + "KELVSLOC.DLL",
                                             folder + "KELVSJPN.DLL", folder + "KELVSLOC.DLL",
                                             folder + "KELVSENU.DLL"}));
  Free(module);
}

TEST_F(LanguageMachine, LastResortComesRightAfterTheFirstMissingLanguage) {
  Install("KELVSENU.DLL");
  Install("KELVSLOC.DLL");
  Install("KELVRENU.DLL");
  Install("KELVRLOC.DLL");
  SetLanguage(1041);

  // The library of the user's locale exists further down, but LOC is tried first.
  HMODULE strings = Load(DriverPath(u"KELVS%s.DLL"));
  HMODULE dialogs = Load(DriverPath(u"KELVR%s.DLL"));
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(dialogs, nullptr);
  EXPECT_EQ(FileOf(strings), u"KELVSLOC.DLL");
  EXPECT_EQ(FileOf(dialogs), u"KELVRLOC.DLL");
  // The last-resort texts are language-neutral and found whatever the thread's language.
  EXPECT_EQ(String(strings, 305), u"Letter");

  // A language the user prefers and whose file exists comes before LOC.
  SetLanguage(1033);
  HMODULE english = Load(DriverPath(u"KELVS%s.DLL"));
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(FileOf(english), u"KELVSENU.DLL");
}

TEST_F(LanguageMachine, NothingLoadsGivesNull) {
  SetLanguage(1041);
  EXPECT_EQ(Load(DriverPath(u"KELVS%s.DLL")), nullptr);
  EXPECT_EQ(Load(DriverPath(u"KELVSML.DLL")), nullptr);
  // The failed single library left every slot free.
  for (int slot = 0; slot < kResourceSlotCount; ++slot)
    EXPECT_EQ(GetResourceLibrarySlot(slot)->module, nullptr) << slot;
  EXPECT_EQ(GetResourceLibrarySlot(kResourceSlotCount), nullptr);
  EXPECT_EQ(LoadResourceDll(nullptr), nullptr);
  EXPECT_EQ(LoadResourceDll(u""), nullptr);
}

TEST_F(LanguageMachine, MultiLanguageLibraryChoosesThroughTheThreadLocale) {
  Install("KELVSML.DLL");
  SetLanguage(2057);
  HMODULE module = Load(DriverPath(u"KELVSML.DLL"));
  ASSERT_NE(module, nullptr);

  const int slot = FindResourceLibrarySlot(module);
  ASSERT_NE(slot, kNoResourceSlot);
  const ResourceLibrarySlot* entry = GetResourceLibrarySlot(slot);
  EXPECT_EQ(entry->multiLanguage, 1);
  EXPECT_EQ(std::vector<int>(entry->entries, entry->entries + 6),
            (std::vector<int>{2057, 1033, 1033, 1033, 1033, -1}));

  const LCID before = GetThreadLocale();
  EXPECT_EQ(String(module, 9806), u"Card");
  EXPECT_EQ(String(module, 202), u"Bypass Tray");
  EXPECT_EQ(String(module, 9801), u"Letterhead");
  EXPECT_EQ(String(module, 2903), u"inch");
  EXPECT_EQ(GetThreadLocale(), before);  // restored after each lookup
  EXPECT_EQ(String(module, 12345), u"");  // in no language

  // The list is taken when the library is loaded: an American English user's load of the same
  // file shares the module but holds a slot and a list of its own.
  SetLanguage(1033);
  HMODULE american = Load(DriverPath(u"KELVSML.DLL"));
  ASSERT_EQ(american, module);
  Free(module);  // frees the first slot holding it
  const int after = FindResourceLibrarySlot(american);
  ASSERT_NE(after, kNoResourceSlot);
  EXPECT_NE(after, slot);
  EXPECT_EQ(String(american, 9806), u"Card Stock");
}

TEST_F(LanguageMachine, SideBySideLibraryUsesTheLanguageOffsets) {
  Install("KELVSSL.DLL");
  SetLanguage(2057);
  HMODULE module = Load(DriverPath(u"KELVSSL.DLL"));
  ASSERT_NE(module, nullptr);
  const ResourceLibrarySlot* entry = GetResourceLibrarySlot(FindResourceLibrarySlot(module));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->multiLanguage, 0);
  EXPECT_EQ(std::vector<int>(entry->entries, entry->entries + 6),
            (std::vector<int>{4000, 0, 0, 0, 0, -1}));

  // British texts at id + 4000 where the library has them, else American English at id + 0.
  struct Case {
    UINT id;
    const char16_t* text;
  };
  const Case cases[] = {
      {9806, u"Card"},           {9802, u"OHP Film"},   {317, u"Envelope Com-10"},
      {9801, u"Letterhead"},     {300, u"A4"},          {2902, u"mm"},
      {211, u"Auto Select"},     {1314, u"Printer Default"},
      {9020, u"Custom Size"},    {320, u"Custom Size %d x %d"},
  };
  for (const Case& c : cases) EXPECT_EQ(String(module, c.id), c.text) << c.id;
}

TEST_F(LanguageMachine, SideBySideOffsetsFollowTheLibrarysSubkey) {
  Install("KELVSSL.DLL");
  SetLanguage(1041);
  const std::u16string name = DriverPath(u"KELVSSL.DLL");
  // By the table Japanese sits at +1000, where this library has nothing: American English.
  HMODULE module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(String(module, 9806), u"Card Stock");
  Free(module);

  // The library's subkey sends Japanese users to the British texts instead.
  const std::u16string subkey = std::u16string(KELV_LANGUAGE_KEY) + u"\\" + name;
  SetDword(u"1041", 4000, subkey.c_str());
  module = Load(name);
  ASSERT_NE(module, nullptr);
  const ResourceLibrarySlot* entry = GetResourceLibrarySlot(FindResourceLibrarySlot(module));
  EXPECT_EQ(std::vector<int>(entry->entries, entry->entries + 6),
            (std::vector<int>{4000, 4000, 0, 0, 0, -1}));
  EXPECT_EQ(String(module, 9806), u"Card");
}

TEST_F(LanguageMachine, LoadLocalizedStringBounds) {
  Install("KELVSSL.DLL");
  HMODULE module = Load(DriverPath(u"KELVSSL.DLL"));
  ASSERT_NE(module, nullptr);
  WCHAR text[8];
  for (WCHAR& c : text) c = u'#';
  EXPECT_EQ(LoadLocalizedString(module, 9806, text, 0), 0);  // no pointer handed out
  EXPECT_EQ(text[0], u'#');
  EXPECT_EQ(LoadLocalizedString(module, 9806, nullptr, 8), 0);
  // Cut to the buffer, terminator included.
  EXPECT_EQ(LoadLocalizedString(module, 9806, text, 5), 4);
  EXPECT_EQ(std::u16string(text), u"Card");
  // A module without a slot is read directly; NULL finds nothing here.
  EXPECT_EQ(LoadLocalizedString(nullptr, 9806, text, 8), 0);
}

TEST_F(LanguageMachine, NinthSingleLibraryIsRefused) {
  Install("KELVSENU.DLL");
  std::vector<HMODULE> modules;
  for (int i = 0; i < kResourceSlotCount; ++i) {
    const std::string file = "KELVS" + std::to_string(i) + ".DLL";
    Install("KELVSSL.DLL", file);
    HMODULE module = Load(DriverPath(std::u16string(file.begin(), file.end())));
    ASSERT_NE(module, nullptr) << i;
    EXPECT_EQ(FindResourceLibrarySlot(module), i);
    modules.push_back(module);
  }
  Install("KELVSML.DLL");
  EXPECT_EQ(Load(DriverPath(u"KELVSML.DLL")), nullptr);
  // Per-language libraries take no slot and still load.
  EXPECT_NE(Load(DriverPath(u"KELVS%s.DLL")), nullptr);
  // A freed slot is taken again.
  Free(modules[3]);
  EXPECT_EQ(GetResourceLibrarySlot(3)->module, nullptr);
  HMODULE again = Load(DriverPath(u"KELVSML.DLL"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FindResourceLibrarySlot(again), 3);
  EXPECT_EQ(GetResourceLibrarySlot(3)->multiLanguage, 1);
}

TEST_F(LanguageMachine, RegistryReplacesTheLibraryName) {
  Install("KELVSSL.DLL");
  Install("KELVSENU.DLL");
  Install("KELVSENG.DLL");
  const std::u16string name = DriverPath(u"KELVS%s.DLL");

  // A bare replacement is taken from the folder of the name asked for, and decides the kind.
  SetText(name.c_str(), u"KELVSSL.DLL");
  HMODULE module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSSL.DLL");
  EXPECT_NE(FindResourceLibrarySlot(module), kNoResourceSlot);
  Free(module);

  // A replacement with a folder is used as it stands, "%s" included.
  SetLanguage(2057);
  SetText(name.c_str(), DriverPath(u"KELVS%s.DLL"));
  module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSENG.DLL");
  Free(module);

  // An empty text (its terminator alone, 2 bytes) is a name too, and loads nothing.
  SetText(name.c_str(), u"");
  EXPECT_EQ(Load(name), nullptr);
  // Data shorter than 2 bytes is ignored.
  SetValue(KELV_LANGUAGE_KEY, name.c_str(), REG_BINARY, "x", 1);
  module = Load(name);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileOf(module), u"KELVSENG.DLL");
}

TEST_F(LanguageMachine, OnlyFullPathsAndOneTextConversion) {
  Install("KELVSENU.DLL");
  // Libraries are never found through the search path: a bare name is not even tried.
  platform::ClearRecordedLoads();
  EXPECT_EQ(Load(u"KELVSENU.DLL"), nullptr);
  EXPECT_EQ(Load(u"KELVS%s.DLL"), nullptr);
  EXPECT_EQ(Load(u"..\\KELVSENU.DLL"), nullptr);
  EXPECT_TRUE(platform::RecordedLoads().empty());
  // A name whose conversions have no argument is refused, not formatted.
  EXPECT_EQ(Load(DriverPath(u"KELVS%s%s.DLL")), nullptr);
  EXPECT_EQ(Load(DriverPath(u"KELVS%d.DLL")), nullptr);
  // "%%" stands for a percent sign.
  Install("KELVSENU.DLL", "KELVS%ENU.DLL");
  HMODULE percent = Load(DriverPath(u"KELVS%%%s.DLL"));
  ASSERT_NE(percent, nullptr);
  EXPECT_EQ(FileOf(percent), u"KELVS%ENU.DLL");
  EXPECT_NE(Load(DriverPath(u"KELVS%s.DLL")), nullptr);

  // A file that is no library loads nothing and leaves its slot free.
  InstallFile("KELVSBAD.DLL", "not a library");
  EXPECT_EQ(Load(DriverPath(u"KELVSBAD.DLL")), nullptr);
  for (int slot = 0; slot < kResourceSlotCount; ++slot)
    EXPECT_EQ(GetResourceLibrarySlot(slot)->module, nullptr) << slot;
}

TEST_F(LanguageMachine, DialogTemplatesOfEachKind) {
  Install("KELVRENU.DLL");
  Install("KELVRML.DLL");
  Install("KELVRSL.DLL");
  SetLanguage(2057);

  struct Case {
    const char16_t* file;
    UINT templateId;
    const char16_t* caption;
    UINT pageId;
  };
  const Case cases[] = {
      {u"KELVR%s.DLL", 98, u"Color Resources", 98},   // no British file: American English
      {u"KELVRML.DLL", 98, u"Colour Resources", 98},  // by the thread locale
      {u"KELVRSL.DLL", 98, u"Colour Resources", 4098},
      {u"KELVRSL.DLL", 99, u"Resources", 4099},
  };
  for (const Case& c : cases) {
    HMODULE module = Load(DriverPath(c.file));
    ASSERT_NE(module, nullptr) << Utf8(c.file);
    LPCVOID dialogTemplate = nullptr;
    HGLOBAL loaded = FindLocalizedDialogTemplate(module, c.templateId, &dialogTemplate,
                                                 FindResourceLibrarySlot(module));
    ASSERT_NE(loaded, nullptr) << Utf8(c.file);
    ASSERT_NE(dialogTemplate, nullptr);
    EXPECT_EQ(DialogCaption(dialogTemplate), c.caption) << Utf8(c.file);
    FreeResource(loaded);
    EXPECT_EQ(FindLocalizedDialogId(module, c.templateId), c.pageId) << Utf8(c.file);
    LPCVOID none = &none;
    EXPECT_EQ(FindLocalizedDialogTemplate(module, 97, &none, FindResourceLibrarySlot(module)),
              nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(FindLocalizedDialogId(module, 97), 0u);
    Free(module);
  }
}

TEST_F(LanguageMachine, SideBySideDialogsWalkTheListButPageIdsDoNot) {
  Install("KELVRSL.DLL");
  SetLanguage(1041);  // offset 1000: the library has no Japanese templates
  HMODULE module = Load(DriverPath(u"KELVRSL.DLL"));
  ASSERT_NE(module, nullptr);
  const int slot = FindResourceLibrarySlot(module);
  LPCVOID dialogTemplate = nullptr;
  HGLOBAL loaded = FindLocalizedDialogTemplate(module, 98, &dialogTemplate, slot);
  ASSERT_NE(loaded, nullptr);  // 1098, 1098, then 98
  EXPECT_EQ(DialogCaption(dialogTemplate), u"Color Resources");
  FreeResource(loaded);
  // A page names one template id only, that of the first language.
  EXPECT_EQ(FindLocalizedDialogId(module, 98), 0u);

  // The template itself when the caller names no slot; a slot of another library finds nothing.
  loaded = FindLocalizedDialogTemplate(module, 4098, &dialogTemplate, kNoResourceSlot);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(DialogCaption(dialogTemplate), u"Colour Resources");
  FreeResource(loaded);
  EXPECT_EQ(FindLocalizedDialogTemplate(module, 98, &dialogTemplate, (slot + 1) % 8), nullptr);
  EXPECT_EQ(FindLocalizedDialogTemplate(module, 98, &dialogTemplate, 8), nullptr);
  EXPECT_EQ(FindLocalizedDialogTemplate(module, 98, nullptr, slot), nullptr);
}

// Every text the paper, source, paper-type and media tables name is in every English form of the
// string library, in both spellings, and fits the field the driver copies it into.
TEST_F(LanguageMachine, EveryTableTextIsInEveryLibrary) {
  struct Text {
    UINT id;
    size_t limit;
  };
  std::vector<Text> texts;
  for (const PaperNameIds& row : PaperNameIdTable) {
    texts.push_back({static_cast<UINT>(row.shortNameId), 63});
    texts.push_back({static_cast<UINT>(row.longNameId), 63});
  }
  for (const PaperSourceEntry& row : PaperSourceTable)
    if (row.stringId != 0) texts.push_back({row.stringId, TABLE_NAME_CCH - 1});
  for (const PaperTypeEntry& row : PaperTypeTable)
    texts.push_back({row.stringId, TABLE_NAME_CCH - 1});
  for (const MediaTypeTableRow& row : MediaTypeTable)
    texts.push_back({static_cast<UINT>(row.stringId), 63});
  for (UINT unit : {700u, 2902u, 2903u}) texts.push_back({unit, 31});
  ASSERT_EQ(texts.size(), 49u * 2 + 8 + 15 + 27 + 3);

  for (const char* file : {"KELVSENU.DLL", "KELVSENG.DLL", "KELVSLOC.DLL", "KELVSML.DLL",
                           "KELVSSL.DLL"})
    Install(file);
  for (DWORD language : {1033u, 2057u}) {
    SetLanguage(language);
    for (const char16_t* file : {u"KELVS%s.DLL", u"KELVSLOC.DLL", u"KELVSML.DLL", u"KELVSSL.DLL"}) {
      HMODULE module = Load(DriverPath(file));
      ASSERT_NE(module, nullptr) << Utf8(file);
      for (const Text& text : texts) {
        const std::u16string loaded = String(module, text.id);
        EXPECT_FALSE(loaded.empty()) << Utf8(file) << " " << language << " " << text.id;
        EXPECT_LE(loaded.size(), text.limit) << Utf8(file) << " " << text.id;
      }
      Free(module);
    }
  }
  // Only the custom size's short name is a size format, with exactly two conversions.
  HMODULE module = Load(DriverPath(u"KELVSENU.DLL"));
  ASSERT_NE(module, nullptr);
  for (const PaperNameIds& row : PaperNameIdTable) {
    const std::u16string name = String(module, row.shortNameId);
    size_t conversions = 0;
    for (size_t at = name.find(u'%'); at != std::u16string::npos; at = name.find(u'%', at + 1))
      ++conversions;
    EXPECT_EQ(conversions, row.paperId == 256 ? 2u : 0u) << row.paperId;
  }
}

TEST_F(LanguageMachine, HelpFileByLanguageThenLastResort) {
  InstallFile("KELVLOC.HLP", "last resort");
  InstallFile("KELVENU.HLP", "american");
  SetLanguage(1041);

  // Unlike the libraries, the last-resort file is tried only after every listed language.
  WCHAR path[MAX_PATH];
  std::u16string pattern = DriverPath(u"KELV%s.HLP");
  std::copy(pattern.begin(), pattern.end() + 1, path);
  EXPECT_EQ(FindLocalizedFile(path, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(path), DriverPath(u"KELVENU.HLP"));

  std::u16string other = DriverPath(u"KELV22%s.HLP");
  std::copy(other.begin(), other.end() + 1, path);
  EXPECT_EQ(FindLocalizedFile(path, MAX_PATH), 0);
  EXPECT_EQ(std::u16string(path), other);  // unchanged
  InstallFile("KELV22LOC.HLP", "");
  EXPECT_EQ(FindLocalizedFile(path, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(path), DriverPath(u"KELV22LOC.HLP"));

  // The resolved name is one character longer than the pattern: a buffer that holds only the
  // pattern is not overrun, and nothing is found.
  std::vector<WCHAR> exact(pattern.begin(), pattern.end());
  exact.push_back(0);
  EXPECT_EQ(FindLocalizedFile(exact.data(), static_cast<int>(exact.size())), 0);
  EXPECT_EQ(std::u16string(exact.data()), pattern);

  // Without "%": whether the file opens.
  std::u16string plain = DriverPath(u"KELVENU.HLP");
  std::copy(plain.begin(), plain.end() + 1, path);
  EXPECT_EQ(FindLocalizedFile(path, MAX_PATH), 1);
  plain = DriverPath(u"KELVJPN.HLP");
  std::copy(plain.begin(), plain.end() + 1, path);
  EXPECT_EQ(FindLocalizedFile(path, MAX_PATH), 0);
  EXPECT_EQ(FindLocalizedFile(nullptr, MAX_PATH), 0);
}

}  // namespace

// The device mode of a printhost job (job_settings.h). The host links the driver's settings model
// itself, as an application that hands the driver a device mode of its own making would; it loads
// KELV_UI.DLL from the driver folder only for what that model reads through the library (its
// strings, and KELV.DAT beside it).
#include "job_settings.h"

#include <cctype>
#include <cstring>
#include <vector>

#include <winspool.h>

#include "kernel/machine.h"
#include "model/data_file.h"
#include "model/devmode_defaults.h"
#include "model/driver_module.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/settings_model.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

namespace printhost {

namespace {

struct PaperName {
  const char* name;
  SHORT id;
};

// Common paper names, for --paper; any other paper is given by its id.
const PaperName kPaperNames[] = {
    {"letter", DMPAPER_LETTER},   {"legal", DMPAPER_LEGAL},     {"executive", DMPAPER_EXECUTIVE},
    {"tabloid", DMPAPER_TABLOID}, {"ledger", DMPAPER_LEDGER},   {"statement", DMPAPER_STATEMENT},
    {"folio", DMPAPER_FOLIO},     {"a3", DMPAPER_A3},           {"a4", DMPAPER_A4},
    {"a5", DMPAPER_A5},           {"a6", DMPAPER_A6},           {"b4", DMPAPER_B4},
    {"b5", DMPAPER_B5},           {"b6", DMPAPER_B6_JIS},       {"com10", DMPAPER_ENV_10},
    {"dl", DMPAPER_ENV_DL},       {"c4", DMPAPER_ENV_C4},       {"c5", DMPAPER_ENV_C5},
    {"c6", DMPAPER_ENV_C6},       {"monarch", DMPAPER_ENV_MONARCH}, {"postcard", DMPAPER_JAPANESE_POSTCARD},
};

// JobTypeOption bit 2: the stored job stays on the printer.
constexpr DWORD kPermanentJobOption = 0x4;
// JobTypeOption bit 0: the driver asks for the stored job's name and PIN at each job.
constexpr DWORD kAskEveryJobOption = 0x1;
// DetailFlags bit 4: the printer collates (dmCollate), instead of the driver (Collate).
constexpr WORD kPrinterCollation = 0x10;
// DetailFlags bit 6: the job is spooled on the printer's hard disk (InstalledOptions bit 1).
constexpr WORD kJobSpool = 0x40;
constexpr WORD kHardDisk = 0x2;

// A stored job's name as the device mode holds it: 1 to 16 characters from 32 to 126.
bool IsStoredJobName(const std::u16string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (char16_t c : name)
    if (c < 32 || c > 126) return false;
  return true;
}

// N-up choices 0..6 of the device mode stand for these page counts.
const int kLayouts[] = {1, 2, 4, 6, 8, 9, 16};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A paper id from a number or a name; 0 when it is neither.
SHORT PaperId(const std::string& text) {
  if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos) {
    const long id = std::stol(text);
    return id > 0 && id <= 32767 ? static_cast<SHORT>(id) : 0;
  }
  for (const PaperName& p : kPaperNames)
    if (Lower(text) == p.name) return p.id;
  return 0;
}

// Reads one GetPrinterDriverW record through the size query.
bool DriverInfo2(HANDLE printer, std::vector<BYTE>* block) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  block->assign(needed, 0);
  return GetPrinterDriverW(printer, nullptr, 2, block->data(), needed, &needed) != FALSE;
}

// The settings model of this process, started on the installed KELV_UI.DLL and stopped again.
class SettingsModel {
 public:
  explicit SettingsModel(const std::u16string& library) {
    module_ = LoadLibraryW(library.c_str());
    if (!module_) return;
    SetDataFileModule(module_);
    started_ = StartSettingsModel(module_) != FALSE;
  }
  ~SettingsModel() {
    FreeModelTable();
    FreeUserPaperLists();
    if (started_) StopSettingsModel();
    SetDriverInstance(NULL);
    SetDataFileModule(NULL);
    if (module_) FreeLibrary(module_);
  }
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  bool ok() const { return module_ && started_; }

 private:
  HMODULE module_ = NULL;
  bool started_ = false;
};

// The device mode an application gets from the driver (DocumentPropertiesW with DM_OUT_BUFFER):
// the printer's default with the user's own printing defaults, or the printer's stored settings,
// merged in. False when the driver gives none of its own size.
bool ApplicationDevmode(HANDLE printer, const std::u16string& printerName, DriverDevmode* devmode) {
  LPWSTR name = const_cast<LPWSTR>(printerName.c_str());
  if (DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0) != static_cast<LONG>(sizeof(DriverDevmode)))
    return false;
  return DocumentPropertiesW(nullptr, printer, name, &devmode->Public, nullptr, DM_OUT_BUFFER) == IDOK;
}

}  // namespace

bool AsksForSettings(const JobSettings& s) {
  JobSettings none;
  none.renderMode = s.renderMode;
  return s.copies != none.copies || s.duplex != none.duplex || s.layout != none.layout || s.paper != none.paper ||
         s.source != none.source || s.media != none.media || s.resolution != none.resolution ||
         s.color != none.color || s.quality != none.quality || s.finishing != none.finishing ||
         s.posterSheets != none.posterSheets || s.collate != none.collate || s.jobType != none.jobType ||
         s.pin != none.pin || s.permanent != none.permanent || s.jobSpool != none.jobSpool ||
         s.jobName != none.jobName;
}

bool BuildJobDevmode(HANDLE printer, const std::u16string& printerName, const JobSettings& s, DriverDevmode* devmode,
                     std::string* error) {
  std::vector<BYTE> block;
  if (!DriverInfo2(printer, &block)) {
    *error = "the spooler gives no driver for the printer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(block.data());
  const std::u16string model = driver->pName ? driver->pName : u"";
  const std::u16string library = driver->pConfigFile ? driver->pConfigFile : u"";
  const std::string modelText = platform::Utf16ToUtf8(model);

  SettingsModel settings(library);
  if (!settings.ok()) {
    *error = "cannot load the printer-interface library " + platform::Utf16ToUtf8(library);
    return false;
  }
  WORD stamp[kStampWordCount] = {};
  if (!LoadModelData(model.c_str(), stamp, FALSE)) {
    *error = "the description of the model \"" + modelText + "\" cannot be read from the driver folder";
    return false;
  }
  DriverDevmode defaults;
  if (!GetDefaultDevmode(&defaults, printerName.c_str(), printer)) {
    *error = "the driver has no default device mode for the model \"" + modelText + "\"";
    return false;
  }
  std::memcpy(defaults.Private.DataFileVersionStamp, stamp, sizeof stamp);
  ModelInfo* info = GetModelInfo(model.c_str());
  if (!info) {
    *error = "the model \"" + modelText + "\" has no capability block";
    return false;
  }

  // The job starts from the settings an application would get, the user's printing defaults.
  DriverDevmode start = defaults;
  if (!ApplicationDevmode(printer, printerName, &start)) {
    *error = "the driver gives no device mode for the printer (DocumentPropertiesW, error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }

  DriverDevmode wanted = start;
  DEVMODEW& pub = wanted.Public;
  PrivateDevmode& priv = wanted.Private;
  SHORT paper = 0;
  SHORT qualityCode = 0;
  int multiPage = -1;
  if (s.copies > 0) {
    pub.dmCopies = static_cast<SHORT>(s.copies);
    pub.dmFields |= DM_COPIES;
  }
  if (!s.duplex.empty()) {
    pub.dmDuplex = s.duplex == "long" ? DMDUP_VERTICAL : s.duplex == "short" ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
    pub.dmFields |= DM_DUPLEX;
  }
  if (s.layout > 0) {
    for (int i = 0; i < static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]); ++i)
      if (kLayouts[i] == s.layout) multiPage = i;
    if (multiPage < 0) {
      *error = "--layout takes 1, 2, 4, 6, 8, 9 or 16 pages per sheet";
      return false;
    }
    priv.FinishingMode = 0;
    priv.MultiPage = multiPage;
    priv.PagesPerSheet = s.layout;
  }
  if (!s.paper.empty()) {
    paper = PaperId(s.paper);
    if (paper == 0) {
      *error = "unknown paper \"" + s.paper + "\" (give a paper id or a name such as A4 or Letter)";
      return false;
    }
    if (FindModelPaperIndex(info, paper) < 0) {
      *error = "the model \"" + modelText + "\" has no paper " + s.paper + " (paper id " + std::to_string(paper) + ")";
      return false;
    }
    pub.dmPaperSize = paper;
    pub.dmFields = (pub.dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  }
  if (s.source >= 0) {
    if (s.source > 0x7FFF ||
        (FindPaperSourceIndex(info, static_cast<WORD>(s.source)) < 0 &&
         FindPaperTypeIndex(info, static_cast<WORD>(s.source)) < 0)) {
      *error = "the model \"" + modelText + "\" has no paper source " + std::to_string(s.source);
      return false;
    }
    pub.dmDefaultSource = static_cast<SHORT>(s.source);
    pub.dmFields |= DM_DEFAULTSOURCE;
  }
  if (s.media >= 0) {
    if (s.media > 0x7FFF || FindMediaTypeIndex(info, static_cast<SHORT>(s.media)) < 0) {
      *error = "the model \"" + modelText + "\" has no media type " + std::to_string(s.media);
      return false;
    }
    priv.MediaType = static_cast<SHORT>(s.media);
  }
  if (s.resolution > 0) {
    if (!IsQualityAvailable(info, s.resolution)) {
      *error = "the model \"" + modelText + "\" does not print at " + std::to_string(s.resolution) + " dpi";
      return false;
    }
    qualityCode = FindQualityCode(info, s.resolution);
    priv.QualityCode = qualityCode;
    priv.APQuality = 0;
    pub.dmPrintQuality = qualityCode;
    pub.dmYResolution = static_cast<SHORT>(s.resolution);
    pub.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  }
  if (s.color >= 0) {
    pub.dmColor = s.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    pub.dmFields |= DM_COLOR;
    priv.ColorMode = static_cast<SHORT>(s.color ? 1 : 0);
  }

  if (s.quality != 0) {
    if (!IsQualityAvailable(info, s.quality)) {
      *error = "the model \"" + modelText + "\" has no print quality " + std::to_string(s.quality);
      return false;
    }
    SHORT code = static_cast<SHORT>(s.quality);
    priv.QualityCode = code;
    priv.APQuality = 0;
    pub.dmPrintQuality = code;
    pub.dmYResolution = static_cast<SHORT>(ResolvePrintQuality(info, &code));
    pub.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  }
  LONG finishing = -1;
  if (!s.finishing.empty()) {
    finishing = s.finishing == "booklet" ? 1 : s.finishing == "poster" ? 2 : 0;
    priv.FinishingMode = finishing;
  }
  if (s.posterSheets > 0) {
    // The merge derives PosterSheets from the poster choice.
    priv.Enlarge = s.posterSheets == 4 ? 1 : s.posterSheets == 9 ? 2 : 0;
    priv.PosterSheets = s.posterSheets;
  }
  if (s.collate >= 0) {
    // Both collation words, so that the choice holds whichever of them the model reads (the
    // printer's collation of the detail settings, or the driver's own).
    pub.dmCollate = static_cast<SHORT>(s.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
    pub.dmFields |= DM_COLLATE;
    priv.Collate = static_cast<SHORT>(s.collate);
  }
  if (s.jobType >= 0) priv.JobType = static_cast<SHORT>(s.jobType);
  if (s.pin >= 0) priv.JobPin = static_cast<DWORD>(s.pin);
  if (s.permanent) priv.JobTypeOption |= kPermanentJobOption;
  if (s.jobSpool) priv.DetailFlags |= kJobSpool;
  if (!s.jobName.empty() && IsStoredJobName(s.jobName)) {
    std::memset(priv.JobName, 0, sizeof priv.JobName);
    std::memcpy(priv.JobName, s.jobName.data(), s.jobName.size() * sizeof(WCHAR));
    // The name and PIN are given on the command line, as a user gives them in the preferences:
    // the driver has nothing to ask at print time.
    if (s.pin >= 0) priv.JobTypeOption &= ~kAskEveryJobOption;
  }

  if (s.renderMode == "raster") {
    // Only the model's own default renders raster, and only a model without resident fonts has it.
    if (defaults.Private.RenderModeDefault != 1) {
      *error = "the model \"" + modelText + "\" prints through the vector route only (--raster needs a model without resident fonts)";
      return false;
    }
    if (AsksForSettings(s)) {
      *error = "--raster prints with the printer's default settings only: the driver renders raster only from a device mode no merge has touched";
      return false;
    }
  }

  // The driver merges the job's settings into the user's defaults, as for an application that
  // hands its choices back (DM_IN_BUFFER).
  DriverDevmode merged = start;
  LPWSTR name = const_cast<LPWSTR>(printerName.c_str());
  if (DocumentPropertiesW(nullptr, printer, name, &merged.Public, &wanted.Public, DM_IN_BUFFER | DM_OUT_BUFFER) !=
      IDOK) {
    *error = "the driver cannot merge the job's settings for the model \"" + modelText + "\"";
    return false;
  }

  // The merge brings every setting into what the model can do; a setting the command line asked
  // for that did not survive it is one the model does not accept.
  auto refused = [&](const std::string& what) {
    *error = "the model \"" + modelText + "\" does not accept " + what;
    return false;
  };
  if (s.copies > 0 && merged.Public.dmCopies != s.copies) return refused("--copies " + std::to_string(s.copies));
  if (!s.duplex.empty() && merged.Public.dmDuplex != pub.dmDuplex) return refused("--duplex " + s.duplex);
  if (s.layout > 0 && merged.Private.PagesPerSheet != s.layout) return refused("--layout " + std::to_string(s.layout));
  if (paper != 0 && merged.Public.dmPaperSize != paper) return refused("--paper " + s.paper);
  if (s.source >= 0 && merged.Public.dmDefaultSource != s.source) return refused("--source " + std::to_string(s.source));
  if (s.media >= 0 && merged.Private.MediaType != s.media)
    return refused("--media " + std::to_string(s.media) + " from that source and paper");
  if (s.resolution > 0) {
    SHORT code = merged.Private.QualityCode;
    if (ResolvePrintQuality(info, &code) != s.resolution)
      return refused("--resolution " + std::to_string(s.resolution));
  }
  if (s.color >= 0 && (merged.Private.ColorMode != 0) != (s.color != 0))
    return refused(s.color ? "--color" : "--mono");
  if (s.quality != 0 && merged.Private.QualityCode != s.quality) return refused("--quality " + std::to_string(s.quality));
  if (finishing >= 0 && merged.Private.FinishingMode != finishing) return refused("--finishing " + s.finishing);
  if (s.posterSheets > 0 && merged.Private.PosterSheets != s.posterSheets)
    return refused("--poster-sheets " + std::to_string(s.posterSheets));
  if (s.collate >= 0) {
    // The collation in force: the printer's when the detail settings ask for it, else the driver's.
    const SHORT in = (merged.Private.DetailFlags & kPrinterCollation) != 0 ? merged.Public.dmCollate
                                                                           : merged.Private.Collate;
    if ((in == 1) != (s.collate == 1)) return refused(s.collate ? "--collate" : "--no-collate");
  }
  if (s.jobType >= 0 && merged.Private.JobType != s.jobType) return refused("--job-type " + std::to_string(s.jobType));
  if (s.pin >= 0 && merged.Private.JobPin != static_cast<DWORD>(s.pin)) return refused("--pin " + std::to_string(s.pin));
  if (s.permanent && (merged.Private.JobTypeOption & kPermanentJobOption) == 0) return refused("--permanent");
  if (s.jobSpool && ((merged.Private.DetailFlags & kJobSpool) == 0 || (merged.Private.InstalledOptions & kHardDisk) == 0))
    return refused("--job-spool (it needs the printer's hard disk)");
  *devmode = merged;
  return true;
}

}  // namespace printhost

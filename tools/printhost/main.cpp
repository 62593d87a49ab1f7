// printhost: the command-line host of the driver. `install` puts the built driver and the sample
// printer description into a machine folder; `print` runs a job through both libraries and writes
// its bytes to a file; `preferences` opens the printing preferences under a script and keeps
// what the user chose as the user's printing defaults. Exit status 0 on success, 1 when the work
// failed, 2 for a bad command line.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_layout.h"
#include "install.h"
#include "kernel/machine.h"
#include "preferences_command.h"
#include "print_command.h"

namespace {

// Returned only once the command line has passed its checks and the called command came back
// false; the reason is then in the error string that main prints.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Goes to stdout for --help and to stderr after a bad command line. The ranges and choices in it
// are written by hand beside the tests in main's loop, so a changed limit has to be changed in
// both places.
const char kUsageText[] =
    "usage: printhost [--machine DIR] install\n"
    "       printhost [--machine DIR] remove\n"
    "       printhost [--machine DIR] preferences [--printer NAME] [--script FILE] [--png DIR]\n"
    "       printhost [--machine DIR] print (--blank N | --test-page | IMAGE | TEXT.txt) -o FILE [options]\n"
    "\n"
    "commands:\n"
    "  install             copy the built driver and the sample printer description into the\n"
    "                      machine's driver folder and install a printer for each sample model\n"
    "                      (printed to a file port); run again, it upgrades the installed driver\n"
    "  remove              delete the printers of the sample models (the driver stays installed)\n"
    "  preferences         open the printer's printing preferences as a user does, run the script's\n"
    "                      steps on them and, after OK or Apply, keep the settings as the user's\n"
    "                      printing defaults, which later print runs start from (when the script\n"
    "                      ends, the sheet is closed as with Cancel)\n"
    "  print               run one job through the driver and write the job's bytes to FILE\n"
    "\n"
    "options:\n"
    "  --machine DIR       the machine folder (default: $PRINTHOST_MACHINE, else out/machine)\n"
    "  --blank N           print N blank pages (1 to 9999)\n"
    "  --test-page         print the sample test page: lines, shapes, brushes, a clip and images\n"
    "  IMAGE               print a PNG or JPEG image fitted to one page\n"
    "  TEXT.txt            print a UTF-8 text file in pages, with half-inch margins\n"
    "  --font NAME         the text file's font: a printer font or a TrueType face (default Courier)\n"
    "  --size PT           the text file's font size in points, 4 to 144 (default 10)\n"
    "  -o FILE             where the job's bytes go\n"
    "  --printer NAME      the printer (default: the first sample model)\n"
    "  --copies N          copies (1 to 9999)\n"
    "  --duplex MODE       none, long (long-edge binding) or short (short-edge binding)\n"
    "  --layout N          pages per sheet side: 1, 2, 4, 6, 8, 9 or 16\n"
    "  --paper ID|NAME     a paper id (9 is A4) or name: A3, A4, A5, A6, B4, B5, Letter, Legal, ...\n"
    "  --source ID         a paper source id of the model\n"
    "  --media N           a media type number of the model (0 plain, ...)\n"
    "  --resolution DPI    300, 600 or 1200, as the model offers\n"
    "  --quality Q         print quality: fine, high (600 x 1200), normal, draft, or its code -4..-1\n"
    "  --color, --mono     colour or monochrome printing\n"
    "  --raster, --vector  render mode: raster bands (a model without resident fonts, with the\n"
    "                      printer's default settings only, the graphics library without the\n"
    "                      document events, which merge every device mode into the vector route)\n"
    "                      or the vector route (the default)\n"
    "  --collate, --no-collate\n"
    "                      collated copies (whole sets) or each page's copies together\n"
    "  --finishing MODE    page layout: nup (with --layout), booklet or poster\n"
    "  --poster-sheets N   a poster on 2, 4 or 9 sheets (implies --finishing poster)\n"
    "  --job-type TYPE     normal, proof or secure (a job stored on the printer), or 0, 1, 2\n"
    "  --pin N             PIN of a stored job (0 to 9999)\n"
    "  --permanent         the stored job stays on the printer after printing\n"
    "  --job-name TEXT     name of a stored job\n"
    "  --job-spool         the printer spools the whole job on its hard disk before printing\n"
    "  --title TEXT        the document's name (default: printhost test page / blank pages)\n"
    "  --script FILE       preferences: the steps of the user (page, click, pick, type, key, ...)\n"
    "  --png DIR           preferences: paint each page shown into DIR as <n>-<page title>.png\n"
    "  -h, --help          this text\n";

// Returns the exit status, so that main can report a problem and leave in a single return
// statement.
int Usage(const std::string& problem) {
  // The problem can hold text from the command line, so it is passed as an argument and not as the
  // format: a percent sign in an unknown option is then printed as it stands.
  fprintf(stderr, "printhost: %s\n\n%s", problem.c_str(), kUsageText);
  return kUsage;
}

// A whole number from first to last, or -1.
long Number(const std::string& text, long first, long last) {
  // Only digits pass, so "-5", "+5" and " 5" all give -1, while "007" is 7. Nine digits make at
  // most 999999999, which fits a 32-bit long, so std::stol cannot throw for overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long value = std::stol(text);
  // -1 can mean failure only while the ranges asked for start at 0 or above, as those of main do.
  return value >= first && value <= last ? value : -1;
}

// A text file to print: its name ends in ".txt" (in any case).
bool IsTextFileName(const std::string& name) {
  // For a shorter name size() - 4 would wrap round to a huge position and substr would throw. The
  // name ".txt" alone passes.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // tolower is defined for unsigned char values and EOF only; a UTF-8 byte above 127 would be
  // negative where char is signed.
  for (char& c : end) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return end == ".txt";
}

// A print-quality code from its name or number, or 0.
int QualityCode(const std::string& text) {
  struct Name {
    const char* name;
    int code;
  };
  // The codes are matched as text like the names, so "-5" or "-04" finds nothing. No code is 0,
  // which leaves 0 free for "not found", the same value JobSettings uses for a quality not given.
  static const Name kNames[] = {{"fine", -4}, {"high", -3}, {"normal", -2}, {"draft", -1},
                                {"-4", -4},   {"-3", -3},   {"-2", -2},     {"-1", -1}};
  for (const Name& n : kNames)
    if (text == n.name) return n.code;
  return 0;
}

// A job type from its name or number, or -1.
int JobType(const std::string& text) {
  // The numbers are those JobSettings.jobType holds. They are compared as text, so "01" is
  // refused.
  if (text == "normal" || text == "0") return 0;
  if (text == "proof" || text == "1") return 1;
  if (text == "secure" || text == "2") return 2;
  return -1;
}

}  // namespace

// Reads the whole command line first, then checks the combinations, then runs one command, so a
// bad argument is reported before any work starts. Options may stand before or after the command;
// a file to print must follow the word print.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string machine, command;
  printhost::PrintRequest request;
  printhost::PreferencesRequest preferences;
  // Kept apart from request.pages, which cannot tell whether --blank was given: a test page or an
  // image sets it to 1 as well.
  bool blank = false;

  // Counted by index because the value lambda moves i past the argument it takes.
  for (size_t i = 0; i < args.size(); ++i) {
    // Still names the option after value() has moved i, which the messages built from it rely on;
    // args does not change in the loop.
    const std::string& a = args[i];
    // The options that take a value.
    auto value = [&](std::string* out) {
      // At the end of the line nothing is taken and *out stays as it was. Otherwise the next
      // argument is taken even when it begins with a dash, which --quality -2 needs.
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      fputs(kUsageText, stdout);
      return 0;
    } else if (a == "--machine") {
      if (!value(&machine) || machine.empty()) return Usage("--machine needs a folder");
    } else if (a == "--blank") {
      // The numeric options share this pattern: a missing value stops the test before the
      // assignment, and a bad one stores -1, which does no harm because Usage ends the run.
      if (!value(&v) || (request.pages = static_cast<int>(Number(v, 1, 9999))) < 0)
        return Usage("--blank needs a page count from 1 to 9999");
      blank = true;
    } else if (a == "--test-page") {
      request.testPage = true;
    } else if (a == "-o" || a == "--output") {
      if (!value(&request.output) || request.output.empty()) return Usage(a + " needs a file name");
    } else if (a == "--printer") {
      if (!value(&v) || v.empty()) return Usage("--printer needs a printer name");
      request.printer = platform::Utf8ToUtf16(v);
    } else if (a == "--script") {
      if (!value(&preferences.script) || preferences.script.empty()) return Usage("--script needs a file");
    } else if (a == "--png") {
      if (!value(&preferences.pngFolder) || preferences.pngFolder.empty()) return Usage("--png needs a folder");
    } else if (a == "--copies") {
      // The range starts at 1 because 0 copies stands for "not given" in JobSettings.
      if (!value(&v) || (request.settings.copies = static_cast<int>(Number(v, 1, 9999))) < 0)
        return Usage("--copies needs a number from 1 to 9999");
    } else if (a == "--duplex") {
      if (!value(&v) || (v != "none" && v != "long" && v != "short"))
        return Usage("--duplex takes none, long or short");
      request.settings.duplex = v;
    } else if (a == "--layout") {
      // Only the bounds are tested here. A value such as 3 passes, and BuildJobDevmode refuses it
      // when it finds no match in its list of layouts.
      if (!value(&v) || (request.settings.layout = static_cast<int>(Number(v, 1, 16))) < 0)
        return Usage("--layout takes 1, 2, 4, 6, 8, 9 or 16");
    } else if (a == "--paper") {
      if (!value(&request.settings.paper) || request.settings.paper.empty()) return Usage("--paper needs an id or a name");
    } else if (a == "--source") {
      // 0 is accepted as an id, so "not given" is -1 for this field. 32767 is the largest value of
      // the SHORT the device mode keeps it in.
      if (!value(&v) || (request.settings.source = static_cast<int>(Number(v, 0, 32767))) < 0)
        return Usage("--source needs a source id");
    } else if (a == "--media") {
      if (!value(&v) || (request.settings.media = static_cast<int>(Number(v, 0, 32767))) < 0)
        return Usage("--media needs a media type number");
    } else if (a == "--resolution") {
      // A coarse bound; whether the model prints at this resolution is decided in BuildJobDevmode,
      // once the model's data is loaded.
      if (!value(&v) || (request.settings.resolution = static_cast<int>(Number(v, 1, 9600))) < 0)
        return Usage("--resolution needs a resolution in dpi");
    } else if (a == "--quality") {
      if (!value(&v) || (request.settings.quality = QualityCode(v)) == 0)
        return Usage("--quality takes fine, high, normal, draft or a code from -4 to -1");
    } else if (a == "--collate") {
      // Three states: -1 leaves the driver's default, and of --collate and --no-collate the later
      // one on the line wins.
      request.settings.collate = 1;
    } else if (a == "--no-collate") {
      request.settings.collate = 0;
    } else if (a == "--finishing") {
      if (!value(&v) || (v != "nup" && v != "booklet" && v != "poster"))
        return Usage("--finishing takes nup, booklet or poster");
      request.settings.finishing = v;
    } else if (a == "--poster-sheets") {
      if (!value(&v) || (v != "2" && v != "4" && v != "9")) return Usage("--poster-sheets takes 2, 4 or 9");
      // The text has already been matched against the three choices, so Number cannot fail here.
      request.settings.posterSheets = static_cast<int>(Number(v, 2, 9));
    } else if (a == "--job-type") {
      if (!value(&v) || (request.settings.jobType = JobType(v)) < 0)
        return Usage("--job-type takes normal, proof or secure (or 0, 1, 2)");
    } else if (a == "--pin") {
      if (!value(&v) || (request.settings.pin = static_cast<int>(Number(v, 0, 9999))) < 0)
        return Usage("--pin needs a number from 0 to 9999");
    } else if (a == "--permanent") {
      request.settings.permanent = true;
    } else if (a == "--job-spool") {
      request.settings.jobSpool = true;
    } else if (a == "--job-name") {
      if (!value(&v) || v.empty()) return Usage("--job-name needs a name");
      request.settings.jobName = platform::Utf8ToUtf16(v);
    } else if (a == "--title") {
      if (!value(&v) || v.empty()) return Usage("--title needs a text");
      request.title = platform::Utf8ToUtf16(v);
    } else if (a == "--color" || a == "--colour") {
      request.settings.color = 1;
    } else if (a == "--mono") {
      request.settings.color = 0;
    } else if (a == "--font") {
      if (!value(&v) || v.empty()) return Usage("--font needs a font name");
      request.text.font = platform::Utf8ToUtf16(v);
    } else if (a == "--size") {
      if (!value(&v) || (request.text.pointSize = static_cast<int>(Number(v, 4, 144))) < 0)
        return Usage("--size needs a size in points from 4 to 144");
    } else if (a == "--raster" || a == "--vector") {
      // Dropping the two dashes leaves "raster" or "vector", the words JobSettings.renderMode is
      // compared with.
      request.settings.renderMode = a.substr(2);
    } else if (!a.empty() && a[0] == '-') {
      // Has to follow all the known options and come before the plain words, or a mistyped option
      // would be taken for a command or a file name. A lone "-" ends here too.
      return Usage("unknown option " + a);
    } else if (command.empty()) {
      // The first plain word becomes the command whatever it is; an unknown one is refused at the
      // end of main.
      command = a;
    } else if (command == "print" && request.image.empty() && request.textFile.empty() && IsTextFileName(a)) {
      // Tested before the image branch, which takes any name. Both branches need both fields
      // empty, so a second file falls through to the "unexpected argument" message.
      request.textFile = a;  // printhost print FILE.txt: a text file
    } else if (command == "print" && request.image.empty() && request.textFile.empty()) {
      request.image = a;  // printhost print FILE: a PNG or JPEG image
    } else {
      return Usage("unexpected argument " + a);
    }
  }

  if (command.empty()) return Usage("no command given");
  // A reference, so the finishing mode set below reaches RunPrint through request.
  printhost::JobSettings& settings = request.settings;
  // Both settings write the same quality and resolution fields of the device mode, so the second
  // would silently replace the first.
  if (settings.resolution > 0 && settings.quality != 0) return Usage("give --resolution or --quality, not both");
  if (settings.posterSheets > 0) {
    if (!settings.finishing.empty() && settings.finishing != "poster")
      return Usage("--poster-sheets goes with --finishing poster");
    // Set before the layout check below, so that --poster-sheets 4 with --layout 4 is refused
    // there just as an explicit --finishing poster would be.
    settings.finishing = "poster";
  }
  // A layout sets the N-up finishing mode in the device mode, and booklet or poster would then
  // overwrite it.
  if (settings.layout > 0 && !settings.finishing.empty() && settings.finishing != "nup")
    return Usage("--layout goes with the N-up layout, not with --finishing " + settings.finishing);
  const printhost::HostLayout layout = printhost::FindLayout(machine);
  std::string error;

  if (command == "install") {
    // An image or text file needs no test here, since the loop accepts one only after the command
    // print.
    if (blank || request.testPage || !request.output.empty()) return Usage("install takes no job options");
    if (!printhost::InstallDriver(layout, &error)) {
      fprintf(stderr, "printhost: install failed: %s\n", error.c_str());
      return kFailed;
    }
    fprintf(stderr, "printhost: driver installed in %s\n", layout.machine.c_str());
    return 0;
  }
  if (command == "preferences") {
    // --printer is allowed, as it says whose preferences to open; it is copied into the
    // preferences request below.
    if (blank || request.testPage || !request.output.empty() || !request.image.empty() ||
        printhost::AsksForSettings(request.settings))
      return Usage("preferences takes no job options");
    preferences.printer = request.printer;
    if (!printhost::RunPreferences(layout, preferences, &error)) {
      fprintf(stderr, "printhost: preferences failed: %s\n", error.c_str());
      return kFailed;
    }
    return 0;
  }
  // Stands after the preferences branch, which always returns, so these two options can only be
  // out of place by now.
  if (!preferences.script.empty() || !preferences.pngFolder.empty())
    return Usage("--script and --png go with preferences");
  if (command == "remove") {
    if (blank || request.testPage || !request.output.empty()) return Usage("remove takes no job options");
    if (!printhost::RemovePrinters(&error)) {
      fprintf(stderr, "printhost: remove failed: %s\n", error.c_str());
      return kFailed;
    }
    return 0;
  }
  if (command == "print") {
    // Each condition counts as 0 or 1, so the sum is the number of sources given: --blank 3 with
    // --test-page makes 2 and is refused, as is 0 when none is given.
    if (int(blank) + int(request.testPage) + int(!request.image.empty()) + int(!request.textFile.empty()) != 1)
      return Usage("print needs exactly one of --blank N, --test-page, an image FILE and a text FILE.txt");
    if (request.output.empty()) return Usage("print needs -o FILE");
    // --blank keeps its own count, and a text file leaves the field alone.
    if (request.testPage || !request.image.empty()) request.pages = 1;
    if (!printhost::RunPrint(layout, request, &error)) {
      fprintf(stderr, "printhost: print failed: %s\n", error.c_str());
      return kFailed;
    }
    return 0;
  }
  // Reached only when no branch above matched the command, so a misspelt command ends with the
  // status of a bad command line.
  return Usage("unknown command " + command);
}

// KVUAUTH.DLL, the user-authentication marker stand-in (job_addons.h): a library without
// exports, since only its presence in the driver folder counts.
namespace {
[[maybe_unused]] const char kMarker[] = "KVUAUTH user-authentication marker";
}

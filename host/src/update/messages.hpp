// Every sentence the update channel can hand to the user. The first group is the wording
// clients and release tooling already know; keep it byte for byte.
#pragma once
#include <string>
#include <string_view>

namespace nuvo::update::msg {

// Updater::check returns this when the endpoint is not https, before anything is fetched.
inline constexpr std::string_view kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view kBadStatus = "update endpoint did not respond with a successful status code";
// Updater::check also gives this text to the manifest request together with the manifest byte
// limit.
inline constexpr std::string_view kInvalidManifest = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kUrlNotSet = "the `url` field was not set on the updater response";
inline constexpr std::string_view kSignatureNotSet = "the `signature` field was not set on the updater response";
inline constexpr std::string_view kMoveFailed = "Failed to move the new app into place";
// Both check and install_bytes return this when the configuration marks the install as package
// managed, so no fetch and no install starts.
inline constexpr std::string_view kPackageManaged =
    "This copy of Nuvo Desktop was installed by your system's package manager, which also installs its updates.";

std::string platform_not_found(std::string_view key);
std::string no_fallback_platform(std::string_view keys);  // keys already joined

// Ours.
inline constexpr std::string_view kNoPublicKey = "No update signing key is configured in this build.";
// Covers a failure of the outer Base64, a key file that is not two lines with the untrusted
// comment first, and a decoded key line that is not 42 bytes beginning "Ed".
inline constexpr std::string_view kBadPublicKey = "The configured update signing key is not valid.";
inline constexpr std::string_view kSignatureNotBase64 = "The update signature is not valid Base64.";
// Covers a file that is not four lines, the comment prefixes on the wrong lines, and decoded
// lengths other than 74 and 64 bytes.
inline constexpr std::string_view kSignatureMalformed = "The update signature is malformed.";
inline constexpr std::string_view kSignatureAlgorithm = "The update signature uses an unsupported algorithm.";
// The key id inside the signature differs from the key id of the configured key.
inline constexpr std::string_view kWrongKey = "The update was signed with a different key.";
inline constexpr std::string_view kSignatureMismatch = "The update signature does not match the download.";
inline constexpr std::string_view kTrustedCommentMismatch = "The update signature's trusted comment does not verify.";
// Also returned when "version:" appears more than once or when its value does not parse as a
// semantic version.
inline constexpr std::string_view kSignatureNoVersion =
    "The update signature does not name the version it was made for.";
std::string signed_other_version(std::string_view signed_version, std::string_view offered);
std::string signed_version_not_newer(std::string_view signed_version, std::string_view current);

inline constexpr std::string_view kInsecureDownload = "The update download address must use https.";
inline constexpr std::string_view kInsecureRedirect = "The update server redirected to an address that is not secure.";
inline constexpr std::string_view kDownloadStatus =
    "The update download did not respond with a successful status code.";
// fetch_verified gives this text to the archive request together with the archive byte limit.
inline constexpr std::string_view kDownloadTooLarge = "The update download is larger than this program accepts.";
inline constexpr std::string_view kTruncated = "The update download was cut off before it finished.";
inline constexpr std::string_view kTimedOut = "The update server did not answer in time.";
inline constexpr std::string_view kBadHeader = "An update request header is not valid.";
std::string unreachable(std::string_view detail);

// Covers an unknown handle, a handle of the wrong kind, bytes from a different offer, and bytes
// whose offer has been closed.
inline constexpr std::string_view kUnknownHandle = "This update is no longer available.";
// install_bytes returns this at once when another install holds the lock, instead of waiting for
// it.
inline constexpr std::string_view kInstallRunning = "An update is already being installed.";
inline constexpr std::string_view kArchiveUnreadable = "The update archive could not be read.";
inline constexpr std::string_view kArchiveTooLarge = "The update archive unpacks to more than this program accepts.";
inline constexpr std::string_view kArchiveNoProgram = "The update archive does not contain the program.";
std::string unsafe_entry(std::string_view entry);
std::string unpack_failed(std::string_view detail);

}  // namespace nuvo::update::msg

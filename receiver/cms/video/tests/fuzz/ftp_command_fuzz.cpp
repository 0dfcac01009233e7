// A command line from the central station's FTP client, as the video FTP server reads it:
// split into verb and argument, the argument taken as a PORT and an EPRT address and as a
// path resolved and opened below a small tree that stands next to a folder it must never
// reach.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "receiver/cms/video/ftp_command_line.h"
#include "receiver/cms/video/ftp_paths.h"

using namespace receiver;

namespace ftp_command_fuzz {

namespace fs = std::filesystem;

// Checks the command splitter, the path functions and the two data address parsers against rules
// that must hold for every input, instead of comparing with expected results. Each input is split
// as one command line, and its argument goes through all the checks whatever the verb is. A broken
// rule ends in Fail, whose abort makes libFuzzer report the input as a crash. The folder tree is
// built once, on first use, and later inputs only open things in it.
void Fail(const char* What, const std::string& Text) {
  std::fprintf(stderr, "ftp_command_fuzz: %s: [%s]\n", What, Text.c_str());
  std::abort();
}

// The tree every path is opened below, made once: root/{clip.ts, sub/inner.jpg} plus links
// to a folder and a file outside; outside/secret.txt next to root.
struct TTree {
  TTree() {
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // chosen.
    char base_template[] = "/tmp/hrvs_ftp_command_fuzz_XXXXXX";
    if (::mkdtemp(base_template) == nullptr) Fail("mkdtemp", base_template);
    base = base_template;
    root = base / "root";
    fs::create_directories(root / "sub");
    fs::create_directories(base / "outside");
    std::ofstream(root / "clip.ts") << "clip";
    std::ofstream(root / "sub" / "inner.jpg") << "inner";
    std::ofstream(base / "outside" / "secret.txt") << "secret";
    fs::create_directory_symlink(base / "outside", root / "up");
    fs::create_symlink(base / "outside" / "secret.txt", root / "link.ts");
    // Records the device and inode of everything that may be opened. The two links and their
    // targets are left out, so reaching a target by whatever name counts as an escape.
    for (const fs::path& p : {root, root / "clip.ts", root / "sub", root / "sub" / "inner.jpg"}) {
      struct stat st {};
      if (::stat(p.c_str(), &st) != 0) Fail("stat", p.string());
      inside.emplace(st.st_dev, st.st_ino);
    }
  }
  ~TTree() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, which matters inside
    // a destructor.
    fs::remove_all(base, ec);
  }
  fs::path base, root;
  std::set<std::pair<dev_t, ino_t>> inside;
};

const TTree& Tree() {
  // Built at the first call and shared by all later inputs, which saves making the folders anew
  // for each one.
  static const TTree tree;
  return tree;
}

void CheckResolved(const std::string& Path) {
  if (Path.empty() || Path[0] != '/') Fail("resolved path not rooted", Path);
  // The bare root is the one resolved path that may end in a slash, so it leaves before the next
  // check.
  if (Path == "/") return;
  if (Path.back() == '/') Fail("resolved path ends in /", Path);
  if (Path.find('\\') != std::string::npos) Fail("resolved path keeps a backslash", Path);
  size_t start = 1;
  // Visits each component: for "/a/b" it takes "a" from 1 to 2 and "b" from 3 to 4, then start
  // becomes 5 and passes the length 4.
  while (start <= Path.size()) {
    size_t end = Path.find('/', start);
    if (end == std::string::npos) end = Path.size();
    const std::string part = Path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") Fail("resolved path has an empty, . or .. component", Path);
    start = end + 1;
  }
  // Resolving again changes nothing.
  if (ResolveFTPPath("/", Path) != Path || ResolveFTPPath("/elsewhere", Path) != Path)
    Fail("resolution is not stable", Path);
}

void CheckOpen(const std::string& Path) {
  const TTree& tree = Tree();
  // Each kind is tried on the same path, since a check for one kind may let through what another
  // refuses.
  for (TFTPOpenKind kind : {TFTPOpenKind::Any, TFTPOpenKind::Directory, TFTPOpenKind::RegularFile}) {
    const int fd = OpenBelowRoot(tree.root.string(), Path, kind);
    // A refusal is always acceptable here; only a successful open has rules to meet.
    if (fd < 0) continue;
    struct stat st {};
    // Asks the open descriptor, not the path, so links and odd spellings cannot hide what was
    // really opened.
    const bool known = ::fstat(fd, &st) == 0 && tree.inside.count({st.st_dev, st.st_ino}) != 0;
    ::close(fd);
    if (!known) Fail("opened something outside the root", Path);
    if (kind == TFTPOpenKind::Directory && !S_ISDIR(st.st_mode)) Fail("opened a file as a folder", Path);
    if (kind == TFTPOpenKind::RegularFile && !S_ISREG(st.st_mode)) Fail("opened a folder as a file", Path);
  }
}

void CheckPort(const std::string& Argument) {
  const std::optional<TFTPDataAddress> parsed = ParseFTPPortArgument(Argument);
  if (!parsed) return;
  size_t commas = 0;
  for (char c : Argument) {
    if (c == ',')
      ++commas;
    else if (c < '0' || c > '9')
      Fail("PORT took a character that is no digit or comma", Argument);
  }
  // Six fields of at most three digits and five commas make 18 + 5 = 23 characters.
  if (commas != 5 || Argument.size() > 23) Fail("PORT took a wrong number of fields", Argument);
  if (!parsed->Address.is_v4() || parsed->Port == 0) Fail("PORT took no IPv4 address or port 0", Argument);
  // Writes the parsed address back in its plainest form and parses that again; both must agree.
  // Port 1025 becomes "4,1", as 1025 >> 8 is 4 and 1025 & 0xFF is 1.
  const auto b = parsed->Address.to_v4().to_bytes();
  const std::string canonical = std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," +
                                std::to_string(b[3]) + "," + std::to_string(parsed->Port >> 8) + "," +
                                std::to_string(parsed->Port & 0xFF);
  const std::optional<TFTPDataAddress> again = ParseFTPPortArgument(canonical);
  if (!again || again->Address != parsed->Address || again->Port != parsed->Port)
    Fail("PORT's own canonical form reads differently", Argument);
}

void CheckExtendedPort(const std::string& Argument) {
  // Starts as None so that a refusal which sets no reason is caught below.
  TFTPExtendedPortError error = TFTPExtendedPortError::None;
  const std::optional<TFTPDataAddress> parsed = ParseFTPExtendedPortArgument(Argument, &error);
  if (!parsed) {
    if (error == TFTPExtendedPortError::None) Fail("EPRT refused without a reason", Argument);
    return;
  }
  if (error != TFTPExtendedPortError::None) Fail("EPRT took an argument and gave an error", Argument);
  // The shortest possible form has four delimiters and three fields of one character each, so 7 in
  // all.
  if (Argument.size() < 7 || Argument.front() != Argument.back()) Fail("EPRT took an unclosed argument", Argument);
  // The first character of the argument serves as its delimiter, whatever it is; it need not be a
  // bar.
  const char d = Argument[0];
  size_t delimiters = 0;
  for (char c : Argument) delimiters += c == d;
  if (delimiters != 4) Fail("EPRT took a wrong number of fields", Argument);
  const std::string proto = Argument.substr(1, Argument.find(d, 1) - 1);
  if (!((proto == "1" && parsed->Address.is_v4()) || (proto == "2" && parsed->Address.is_v6())))
    Fail("EPRT took an address of another family than its protocol", Argument);
  if (parsed->Port == 0) Fail("EPRT took port 0", Argument);
  if (parsed->Address.is_v6() && parsed->Address.to_v6().scope_id() != 0) Fail("EPRT took a zone index", Argument);
  // Always written with bars, so an argument that used another delimiter must give the same
  // address and port as its barred form.
  const std::string canonical = "|" + proto + "|" + parsed->Address.to_string() + "|" + std::to_string(parsed->Port) + "|";
  const std::optional<TFTPDataAddress> again = ParseFTPExtendedPortArgument(canonical);
  if (!again || again->Address != parsed->Address || again->Port != parsed->Port)
    Fail("EPRT's own canonical form reads differently", Argument);
}

}  // namespace ftp_command_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ftp_command_fuzz;
  // Built from pointer and length, so NUL bytes in the input stay part of the line.
  const std::string line(reinterpret_cast<const char*>(Data), Size);
  const TFTPCommandLine command = SplitFTPCommandLine(line);
  if (command.Verb.find(' ') != std::string::npos) Fail("verb holds a space", line);
  for (char c : command.Verb)
    if (c >= 'a' && c <= 'z') Fail("verb not in capitals", line);
  // Verb, one space and argument may not be longer than the line: "CWD a" gives 3 + 1 + 1 = 5.
  // Without a space only the verb is counted.
  if (command.Verb.size() + (line.find(' ') == std::string::npos ? 0 : 1 + command.Argument.size()) > line.size())
    Fail("split made text up", line);

  const std::string& arg = command.Argument;
  // From the root, and from wherever the argument leads (as after a CWD).
  const std::string first = ResolveFTPPath("/", arg);
  CheckResolved(first);
  // The same argument is applied twice: "a" gives "/a" and then "/a/a", while ".." stays at "/".
  const std::string second = ResolveFTPPath(first, arg);
  CheckResolved(second);
  CheckOpen(first);
  CheckOpen(second);
  // OpenBelowRoot has to hold by itself, without relying on ResolveFTPPath having removed the ".."
  // parts first.
  CheckOpen(arg);  // unresolved text must not lead out either

  CheckPort(arg);
  CheckExtendedPort(arg);
  return 0;
}

#include "formats/kmz.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/failure.hpp"
#include "core/file_io.hpp"
#include "formats/data_error_report.hpp"
#include "formats/kml.hpp"
#include "formats/write_rules.hpp"
#include "formats/zip_archive.hpp"
#include "toolkit/text.hpp"

namespace wms {

namespace {

constexpr std::string_view kHint = "a zip archive holding doc.kml";
constexpr std::size_t kPiece = std::size_t{1} << 16;
// Documents read from one archive at most: network links may name each other.
constexpr std::size_t kMaxDocuments = 1000;

void ReportArchiveError(Reporter& reporter, std::string_view message) {
    DataErrorReport(reporter, DataErrorMode::Format, message, kHint, "");
}

// The whole archive; false when reading failed or it is beyond the limit (reported).
bool ReadWhole(InputFile& in, std::string& bytes) {
    if (!in.open()) return false;
    // Room for the whole file at once, when its size is known and within the
    // limit: grown piece by piece, the bytes would be copied again and again.
    if (in.sizeHint() <= zip::kMaxTotalBytes) bytes.reserve(static_cast<std::size_t>(in.sizeHint()) + kPiece);
    for (;;) {
        const std::size_t size = bytes.size();
        bytes.resize(size + kPiece);
        const std::size_t got = in.read(bytes.data() + size, kPiece);
        bytes.resize(size + got);
        if (in.failed()) return false;
        if (got == 0) return true;
        if (bytes.size() > zip::kMaxTotalBytes) {
            ReportArchiveError(in.reporter(), "The archive is larger than " +
                                                  std::to_string(zip::kMaxTotalBytes >> 20) + " MiB, the most read");
            return false;
        }
    }
}

bool IsKml(std::string_view name) { return LowerCase(name).ends_with(".kml"); }

// The root document: doc.kml, else the first .kml at the top, else the first anywhere.
const zip::Member* RootDocument(const zip::Archive& archive) {
    if (const zip::Member* doc = archive.find("doc.kml")) return doc;
    for (const zip::Member& member : archive.members()) {
        if (!member.isFolder && IsKml(member.name) && member.name.find('/') == std::string::npos) return &member;
    }
    for (const zip::Member& member : archive.members()) {
        if (!member.isFolder && IsKml(member.name)) return &member;
    }
    return nullptr;
}

// The member a link of the document `from` names, resolved against its folder;
// empty when it names something outside the archive (a web address, an absolute
// path, a climb above the archive's top).
std::string LinkedMember(std::string_view from, std::string_view href) {
    if (href.find("://") != std::string_view::npos || href.starts_with('/') || href.starts_with('\\')) return {};
    href = href.substr(0, href.find_first_of("?#"));
    std::vector<std::string> parts;
    const std::size_t folderEnd = from.rfind('/');
    std::string path = folderEnd == std::string_view::npos ? std::string() : std::string(from.substr(0, folderEnd + 1));
    path += href;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string member;
    for (const std::string& part : parts) member += (member.empty() ? "" : "/") + part;
    return member;
}

// The member an icon's address names: resolved against the document's folder,
// then against the archive's top (where many writers put their icons whatever
// the document), each as written and with its percent escapes decoded; empty
// when the archive holds no such member. An escaped slash is part of a name,
// never a folder, so an address holding one is only taken as written; and
// the documents read are no icons.
std::string IconMember(const zip::Archive& archive, std::string_view document, std::string_view href,
                       const std::set<std::string>& documents) {
    const std::string lower = LowerCase(href);
    const bool escapedSlash = lower.find("%2f") != std::string::npos || lower.find("%5c") != std::string::npos;
    const std::string decoded = escapedSlash ? std::string(href) : PercentDecoded(href);
    for (std::string_view from : {document, std::string_view()}) {
        for (std::string_view address : {href, std::string_view(decoded)}) {
            std::string member = LinkedMember(from, address);
            const zip::Member* found = member.empty() ? nullptr : archive.find(member);
            if (found != nullptr && !found->isFolder && !documents.contains(member)) return member;
        }
    }
    return {};
}

// Keeps the pictures of the symbols a document's entries took from icons that
// are members of the archive, once per symbol, and counts what it cannot keep.
class IconReading {
public:
    void read(zip::Archive& archive, const std::string& document, const KmlDocumentLinks& links,
              const std::set<std::string>& documents, PoiTable& table) {
        for (const auto& [href, symbol] : links.icons) {
            const std::string member = IconMember(archive, document, href, documents);
            if (member.empty()) continue;  // a web address or a file beside the archive: the name stays
            const auto kept = memberOf_.find(symbol.id);
            if (kept != memberOf_.end() && kept->second == member) continue;
            if (kept != memberOf_.end() || !table.symbolIcon(symbol).empty()) {
                // A second picture of the same name: the first is kept.
                const std::optional<std::string> bytes = readIcon(archive, member, table, false);
                if (bytes && *bytes != table.symbolIcon(symbol)) ++differing_;
                continue;
            }
            if (std::optional<std::string> bytes = readIcon(archive, member, table, true)) {
                table.setSymbolIcon(symbol, std::move(*bytes));
                memberOf_.emplace(symbol.id, member);
            }
        }
    }

    void log(Reporter& reporter) const {
        const auto say = [&reporter](std::size_t count, std::string_view what) {
            if (count == 0) return;
            reporter.log(std::to_string(count) + " " + std::string(what));
            reporter.noteAltered();
        };
        say(tooLarge_, "icons larger than " + std::to_string(kMaxSymbolIconBytes >> 10) + " KiB, or beyond " +
                           std::to_string(kMaxSymbolIconsBytes >> 20) + " MiB in all, not kept: their symbols keep the name");
        say(unreadable_, "icons that cannot be unpacked not kept: their symbols keep the name (" + firstError_ + ")");
        say(differing_, "icons with the name of an earlier, different one not kept: the first is kept");
    }

private:
    std::optional<std::string> readIcon(zip::Archive& archive, const std::string& member, const PoiTable& table,
                                        bool keeping) {
        const std::uint64_t room = kMaxSymbolIconsBytes - std::min(table.symbolIconBytes(), kMaxSymbolIconsBytes);
        const std::uint64_t most = keeping ? std::min<std::uint64_t>(kMaxSymbolIconBytes, room) : kMaxSymbolIconBytes;
        if (archive.find(member)->size > most) {
            ++tooLarge_;
            return std::nullopt;
        }
        zip::ReadResult read = archive.read(member, most);
        if (read.error) {
            // Counted as too large when the bytes outgrew the limit the archive stated them within.
            if (read.beyondLimit) {
                ++tooLarge_;
            } else {
                if (unreadable_ == 0) firstError_ = *read.error;
                ++unreadable_;
            }
            return std::nullopt;
        }
        return std::move(read.bytes);
    }

    std::unordered_map<std::uint32_t, std::string> memberOf_;  // the member each kept picture came from
    std::size_t tooLarge_ = 0, unreadable_ = 0, differing_ = 0;
    std::string firstError_;
};

// ---------------------------------------------------------------- writing

// The name of a symbol's picture in the archive: files/ and the symbol's name
// with the characters that would make it a path, an escape, or a name some
// file system refuses percent-escaped. The KML reader's file name of the
// address (the member's name as it stands) decodes back to the symbol.
std::string IconFileName(std::string_view symbol) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kEscaped = "/\\%:*?\"<>|";
    std::string name;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        const auto c = static_cast<unsigned char>(symbol[i]);
        // Dots and blanks at the end are dropped by some systems; "." and ".." name folders.
        const bool last = i + 1 == symbol.size();
        if (c < 0x20 || c == 0x7F || kEscaped.find(static_cast<char>(c)) != std::string_view::npos ||
            (last && (c == '.' || c == ' ')) || (symbol == ".." && i == 0)) {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        } else {
            name += static_cast<char>(c);
        }
    }
    return name;
}

struct IconAddress {
    SharedText symbol;
    std::string href;
    bool member = false;  // the symbol has a picture, which the archive holds under href
};

// The icon address of each symbol, in the order the entries first name them:
// for one with a picture, the member that holds it; for the others their
// escaped name alone, which names no member (the pictures stand in files/).
// Names that differ only in letter case (one file on some systems) are told
// apart by a numbered folder, which leaves the file name, and so the symbol
// read back, as it is.
std::vector<IconAddress> IconAddresses(const PoiTable& table) {
    std::vector<IconAddress> icons;
    std::unordered_set<std::uint32_t> seen;
    std::unordered_set<std::string> taken;  // lower-case member names
    for (std::int32_t i = 1; i <= table.PoiCount(); ++i) {
        const SharedText symbol = table.Poi(i).symbolName;
        if (symbol.isUnset() || !seen.insert(symbol.id).second) continue;
        const std::string file = IconFileName(table.text(symbol));
        if (table.symbolIcon(symbol).empty()) {
            icons.push_back({symbol, file, false});
            continue;
        }
        std::string member = "files/" + file;
        for (int folder = 2; !taken.insert(LowerCase(member)).second; ++folder) {
            member = "files/" + std::to_string(folder) + "/" + file;
        }
        icons.push_back({symbol, std::move(member), true});
    }
    return icons;
}

}  // namespace

void ReadKmz(InputFile& in, PoiTable& table, const ConverterSettings& settings, Reporter& reporter) {
    std::string bytes;
    if (!ReadWhole(in, bytes)) return;
    if (bytes.empty()) return;  // an empty file holds nothing, as in every format
    zip::Opened opened = zip::Open(std::move(bytes));
    if (!opened.archive) return ReportArchiveError(reporter, "Not a KMZ archive: " + opened.error);
    zip::Archive& archive = *opened.archive;
    const zip::Member* root = RootDocument(archive);
    if (root == nullptr) return ReportArchiveError(reporter, "The archive holds no KML document");

    std::vector<std::string> queue{root->name};
    std::set<std::string> seen{root->name};
    std::size_t outside = 0, missing = 0;
    IconReading icons;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::string name = queue[next];
        zip::ReadResult read = archive.read(name);
        if (read.error) return ReportArchiveError(reporter, *read.error);
        KmlDocumentLinks links;
        {
            InputFile document(in.path() + "/" + name, std::move(read.bytes), reporter);
            ReadKmlDocument(document, table, settings, reporter, links);
        }
        if (reporter.RecordedFailure() != FailureKind::None) return;
        for (const std::string& href : links.documents) {
            const std::string member = LinkedMember(name, href);
            if (member.empty()) {
                ++outside;
            } else if (archive.find(member) == nullptr) {
                ++missing;
            } else if (seen.insert(member).second && queue.size() < kMaxDocuments) {
                queue.push_back(member);
            }
        }
        icons.read(archive, name, links, seen, table);
    }
    if (outside > 0) {
        reporter.log(std::to_string(outside) + " network links to documents outside the archive not followed");
        reporter.noteAltered();
    }
    if (missing > 0) {
        reporter.log(std::to_string(missing) + " network links to documents the archive lacks not followed");
        reporter.noteAltered();
    }
    icons.log(reporter);
}

void WriteKmz(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    std::vector<zip::NewMember> members{{"doc.kml", {}}};
    std::unordered_map<std::uint32_t, std::string> iconHrefs;
    for (IconAddress& icon : IconAddresses(table)) {
        if (icon.member) members.push_back({icon.href, table.symbolIcon(icon.symbol)});
        iconHrefs.emplace(icon.symbol.id, std::move(icon.href));
    }
    std::string document;
    WriteKmlLines(
        table, settings, reporter, [&document](std::string_view line) { document.append(line).append("\r\n"); },
        &iconHrefs);
    members.front().bytes = document;
    zip::Written written = zip::Write(members);
    if (written.error) {
        ReportOutputFailure(reporter, "Cannot create", out.path(), *written.error);
        return;
    }
    if (!out.open()) return;
    out.write(written.bytes);
    out.commit();
}

}  // namespace wms

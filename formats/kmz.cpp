#include "formats/kmz.hpp"

#include <set>
#include <string>
#include <string_view>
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
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::string name = queue[next];
        zip::ReadResult read = archive.read(name);
        if (read.error) return ReportArchiveError(reporter, *read.error);
        std::vector<std::string> links;
        {
            InputFile document(in.path() + "/" + name, std::move(read.bytes), reporter);
            ReadKmlDocument(document, table, settings, reporter, links);
        }
        if (reporter.RecordedFailure() != FailureKind::None) return;
        for (const std::string& href : links) {
            const std::string member = LinkedMember(name, href);
            if (member.empty()) {
                ++outside;
            } else if (archive.find(member) == nullptr) {
                ++missing;
            } else if (seen.insert(member).second && queue.size() < kMaxDocuments) {
                queue.push_back(member);
            }
        }
    }
    if (outside > 0) {
        reporter.log(std::to_string(outside) + " network links to documents outside the archive not followed");
        reporter.noteAltered();
    }
    if (missing > 0) {
        reporter.log(std::to_string(missing) + " network links to documents the archive lacks not followed");
        reporter.noteAltered();
    }
}

void WriteKmz(const PoiTable& table, OutputFile& out, const ConverterSettings& settings, Reporter& reporter) {
    if (!TablePositionsWritable(table, out)) return;
    std::string document;
    WriteKmlLines(table, settings, reporter, [&document](std::string_view line) { document.append(line).append("\r\n"); });
    const zip::NewMember members[] = {{"doc.kml", document}};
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

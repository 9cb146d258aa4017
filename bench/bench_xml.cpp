// XML parsing for the GPX and KML readers: expat (streamed in 64 KiB pieces, as
// the readers feed it) against pugixml (the whole file parsed in place) and the
// program's own reader of plain XML (checked whole, then read in place), each
// taking the same fields out of the same bytes (position, name, description,
// elevation, time), beside the floor of only getting the bytes (a copy, a read
// of the file).
//
//   wms_bench_xml                        the Google Benchmark timings
//   wms_bench_xml --once PARSER FILE     one read of FILE (expat, plain, pugixml, read, and
//                                        pugixml-huge, read-huge: in huge pages),
//                                        for timing whole processes
//   wms_bench_xml --make FILE COUNT      writes the GPX or KML document of COUNT points
//   wms_bench_xml --hostile              how each parser fares on hostile documents
//
// The documents are made here: waypoints and placemarks over Great Britain with
// the fields a device export carries.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml_plain.hpp"

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// What a reader keeps of a waypoint or placemark; texts cut at 128 bytes as the
// table's fields are.
struct Point {
    double lat = 0, lon = 0, ele = 0;
    std::array<char, 128> name{}, desc{}, time{};
    std::uint8_t nameLength = 0, descLength = 0, timeLength = 0;
};

// Where the parsers put what they find: a list, or (for timing the parsing alone
// in a whole process) only the latest point and a count.
struct Points {
    std::vector<Point> list;
    bool keep = true;
    std::size_t count = 0;
    Point last;

    Point& add() {
        ++count;
        if (!keep) return last = Point{};
        return list.emplace_back();
    }
    void clear() {
        list.clear();
        count = 0;
    }
    std::size_t size() const { return count; }
};

void Keep(std::array<char, 128>& field, std::uint8_t& length, std::string_view text) {
    length = static_cast<std::uint8_t>(std::min(text.size(), field.size()));
    std::memcpy(field.data(), text.data(), length);
}

double Number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "lon,lat[,alt]" of a KML Point.
void Coordinates(std::string_view text, Point& p) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return;
    p.lon = Number(text.substr(0, comma));
    text.remove_prefix(comma + 1);
    const std::size_t second = text.find(',');
    p.lat = Number(text.substr(0, second));
    if (second != std::string_view::npos) p.ele = Number(text.substr(second + 1));
}

std::string_view LocalName(std::string_view name) {
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return name;
}

// ---------------------------------------------------------------- documents

// A GPX document of `count` waypoints, or a KML document of as many placemarks in
// a folder (the description in CDATA, as KML exporters write HTML).
std::string MakeDocument(bool kml, int count) {
    std::string doc = kml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<Folder>\n"
                          : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    char line[512];
    for (int i = 0; i < count; ++i) {
        const double lat = 50.1 + 8.4 * ((i * 7919L) % count) / count;
        const double lon = -5.6 + 7.3 * ((i * 104729L) % count) / count;
        if (kml) {
            std::snprintf(line, sizeof line,
                          "  <Placemark>\n    <name>PUB%07d</name>\n"
                          "    <description><![CDATA[<b>The Red Lion</b> &amp; Crown, High Street %d]]></description>\n"
                          "    <Point><coordinates>%.6f,%.6f,%d</coordinates></Point>\n  </Placemark>\n",
                          i, i % 200, lon, lat, i % 300);
        } else {
            std::snprintf(line, sizeof line,
                          "  <wpt lat=\"%.6f\" lon=\"%.6f\">\n    <ele>%d.5</ele>\n"
                          "    <time>2024-05-%02dT12:%02d:00Z</time>\n    <name>PUB%07d</name>\n"
                          "    <desc>The Red Lion &amp; Crown, High Street %d</desc>\n  </wpt>\n",
                          lat, lon, i % 300, 1 + i % 28, i % 60, i, i % 200);
        }
        doc += line;
    }
    doc += kml ? "</Folder>\n</Document>\n</kml>\n" : "</gpx>\n";
    return doc;
}

// ---------------------------------------------------------------- expat

// The readers' way: element events, text gathered only inside a kept field.
struct FieldTaker {
    enum class Field { None, Name, Desc, Ele, Time, Coordinates };
    bool kml;
    Points& out;
    Point current;
    bool inPoint = false;
    int depth = 0, pointDepth = 0;
    Field field = Field::None;
    std::string text;

    FieldTaker(bool isKml, Points& points) : kml(isKml), out(points) {}

    void start(std::string_view name, const char** attributes) {
        ++depth;
        if (name == (kml ? "Placemark" : "wpt")) {
            current = Point{};
            inPoint = true;
            pointDepth = depth;
            for (const char** a = attributes; !kml && *a != nullptr; a += 2) {
                const std::string_view attribute = LocalName(a[0]);
                if (attribute == "lat") current.lat = Number(a[1]);
                if (attribute == "lon") current.lon = Number(a[1]);
            }
            return;
        }
        if (!inPoint) return;
        text.clear();
        if (name == "name") field = Field::Name;
        else if (name == (kml ? "description" : "desc")) field = Field::Desc;
        else if (!kml && name == "ele") field = Field::Ele;
        else if (!kml && name == "time") field = Field::Time;
        else if (kml && name == "coordinates") field = Field::Coordinates;
    }
    void end() {
        if (inPoint && depth == pointDepth) {
            out.add() = current;
            inPoint = false;
        } else if (field != Field::None) {
            Point& p = current;
            switch (field) {
                case Field::Name: Keep(p.name, p.nameLength, text); break;
                case Field::Desc: Keep(p.desc, p.descLength, text); break;
                case Field::Time: Keep(p.time, p.timeLength, text); break;
                case Field::Ele: p.ele = Number(text); break;
                case Field::Coordinates: Coordinates(text, p); break;
                case Field::None: break;
            }
            field = Field::None;
        }
        --depth;
    }
    void characters(std::string_view s) {
        if (field != Field::None && text.size() < 4096) text.append(s);
    }
};

struct ExpatReader {
    FieldTaker taker;
    XML_Parser parser;

    ExpatReader(bool isKml, Points& points) : taker(isKml, points) {
        parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Characters);
        XML_SetEntityDeclHandler(parser, EntityDeclaration);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~ExpatReader() { XML_ParserFree(parser); }

    static void XMLCALL Start(void* data, const XML_Char* rawName, const XML_Char** attributes) {
        static_cast<ExpatReader*>(data)->taker.start(LocalName(rawName), attributes);
    }
    static void XMLCALL End(void* data, const XML_Char*) { static_cast<ExpatReader*>(data)->taker.end(); }
    static void XMLCALL Characters(void* data, const XML_Char* s, int length) {
        static_cast<ExpatReader*>(data)->taker.characters({s, static_cast<std::size_t>(length)});
    }
    static void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        XML_StopParser(static_cast<ExpatReader*>(data)->parser, XML_FALSE);
    }

    // Feeds `next(buffer, room)` pieces to expat, as the readers do from a file.
    template <class Source>
    bool run(Source next) {
        for (;;) {
            void* buffer = XML_GetBuffer(parser, kPiece);
            const std::size_t got = next(static_cast<char*>(buffer), kPiece);
            if (XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) return false;
            if (got == 0) return true;
        }
    }
};

bool ExpatFromMemory(std::string_view doc, bool kml, Points& points) {
    ExpatReader reader(kml, points);
    return reader.run([&](char* buffer, std::size_t room) {
        const std::size_t n = std::min(room, doc.size());
        std::memcpy(buffer, doc.data(), n);
        doc.remove_prefix(n);
        return n;
    });
}

bool ExpatFromFile(const char* path, bool kml, Points& points) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    ExpatReader reader(kml, points);
    const bool ok = reader.run([&](char* buffer, std::size_t room) {
        const ssize_t n = ::read(fd, buffer, room);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0};
    });
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------- the program's plain XML reader

// The converter's own way for plain XML: its events read in place, each item
// checked as it is read (formats/xml_plain.hpp). The document needs a NUL after it.
struct PlainReader final : wms::PlainXmlHandler {
    FieldTaker taker;
    PlainReader(bool isKml, Points& points) : taker(isKml, points) { wantsCharacters = true; }
    void start(const char*, std::string_view name, const char** attributes) override { taker.start(name, attributes); }
    void end(const char*, std::string_view) override { taker.end(); }
    void characters(const char*, std::string_view text) override { taker.characters(text); }
};

bool PlainInPlace(std::string_view doc, bool kml, Points& points) {
    PlainReader reader(kml, points);
    return wms::ReadPlainXml(doc, reader).plain;
}

// ---------------------------------------------------------------- pugixml

// Escapes and CDATA as XML has them; the DOCTYPE kept as a node so that a
// declaration of entities can be found and refused. Line ends and white space in
// attributes stay as they are: the readers fold white space themselves.
constexpr unsigned kPugiOptions = pugi::parse_escapes | pugi::parse_cdata | pugi::parse_doctype | pugi::parse_embed_pcdata;

std::string_view Text(pugi::xml_node element) {
    // The text of an element: its embedded value, or its first text or CDATA child.
    std::string_view value = element.value();
    if (!value.empty()) return value;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    }
    return {};
}

void PugiPoint(pugi::xml_node element, bool kml, Point& p) {
    if (!kml) {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = LocalName(a.name());
            if (name == "lat") p.lat = Number(a.value());
            if (name == "lon") p.lon = Number(a.value());
        }
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = LocalName(child.name());
        if (name == "name") Keep(p.name, p.nameLength, Text(child));
        else if (name == (kml ? "description" : "desc")) Keep(p.desc, p.descLength, Text(child));
        else if (!kml && name == "ele") p.ele = Number(Text(child));
        else if (!kml && name == "time") Keep(p.time, p.timeLength, Text(child));
        else if (kml && name == "Point") {
            for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
                if (LocalName(c.name()) == "coordinates") Coordinates(Text(c), p);
            }
        }
    }
}

bool DeclaresEntities(const pugi::xml_document& doc) {
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype && std::strstr(node.value(), "<!ENTITY") != nullptr) return true;
    }
    return false;
}

// Parses `buffer` in place; every waypoint or placemark anywhere in the tree,
// found by a walk without recursion.
bool PugiInPlace(char* buffer, std::size_t size, bool kml, Points& points) {
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(buffer, size, kPugiOptions, pugi::encoding_utf8)) return false;
    if (DeclaresEntities(doc)) return false;
    const std::string_view wanted = kml ? "Placemark" : "wpt";
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && LocalName(node.name()) == wanted) {
            PugiPoint(node, kml, points.add());
        } else if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return true;
}

std::vector<char> ReadWhole(const char* path) {
    std::vector<char> bytes;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

// Memory in 2 MiB huge pages where the system gives them: the file's bytes and
// pugixml's tree in one arena that only grows (a whole process's first touch of
// ordinary pages costs a page fault each 4 KiB).
class HugeArena {
public:
    static void* Allocate(std::size_t size) {
        size = (size + 15) & ~std::size_t{15};
        if (used_ + size > room_) {
            const std::size_t block = std::max(kHuge, (size + kHuge - 1) / kHuge * kHuge);
            void* p = std::aligned_alloc(kHuge, block);
            if (p == nullptr) return nullptr;
            ::madvise(p, block, MADV_HUGEPAGE);
            next_ = static_cast<char*>(p);
            used_ = 0;
            room_ = block;
        }
        void* result = next_ + used_;
        used_ += size;
        return result;
    }
    static void Release(void*) {}  // the process ends soon after

private:
    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    static inline char* next_ = nullptr;
    static inline std::size_t used_ = 0, room_ = 0;
};

std::pair<char*, std::size_t> ReadWholeHuge(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return {nullptr, 0};
    struct stat st {};
    ::fstat(fd, &st);
    char* bytes = static_cast<char*>(HugeArena::Allocate(static_cast<std::size_t>(st.st_size)));
    std::size_t done = 0;
    while (bytes != nullptr && done < static_cast<std::size_t>(st.st_size)) {
        const ssize_t n = ::read(fd, bytes + done, static_cast<std::size_t>(st.st_size) - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {bytes, done};
}

// As the converter reads a file for it: into pages taken at once (MAP_POPULATE),
// with the NUL after the bytes that an untouched page gives.
bool PlainFromFile(const char* path, bool kml, Points& points) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    const std::size_t room = (size + 1 + 4095) / 4096 * 4096;
    void* pages = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    char* bytes = static_cast<char*>(pages);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const bool ok = PlainInPlace({bytes, done}, kml, points);
    ::munmap(pages, room);
    return ok;
}

bool PugiFromFile(const char* path, bool kml, Points& points) {
    std::vector<char> bytes = ReadWhole(path);
    return PugiInPlace(bytes.data(), bytes.size(), kml, points);
}

// ---------------------------------------------------------------- benchmarks

const std::string& Document(bool kml, int count) {
    static std::string gpx[2], kmlDoc[2];
    std::string& doc = (kml ? kmlDoc : gpx)[count > 10000 ? 1 : 0];
    if (doc.empty()) doc = MakeDocument(kml, count);
    return doc;
}

std::string DocumentFile(bool kml, int count) {
    const std::string path = "/tmp/wms_bench_xml_" + std::to_string(getpid()) + (kml ? "_" : "_g") +
                             std::to_string(count) + (kml ? ".kml" : ".gpx");
    std::ofstream(path, std::ios::binary) << Document(kml, count);
    return path;
}

// Room for every point, touched once, so that the timings leave out the growth of
// the list (the program's table has its own memory).
Points PointList(const benchmark::State& state) {
    Points points;
    points.list.resize(static_cast<std::size_t>(state.range(1)));
    points.list.clear();
    return points;
}

void Finish(benchmark::State& state, const std::string& doc, std::size_t points) {
    if (points != static_cast<std::size_t>(state.range(1))) state.SkipWithError("wrong number of points");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// range(0): 0 GPX, 1 KML; range(1): points in the document.
void BM_FloorCopy(benchmark::State& state) {
    const std::string& doc = Document(state.range(0) == 1, static_cast<int>(state.range(1)));
    std::vector<char> buffer(doc.size());
    for (auto _ : state) {
        std::memcpy(buffer.data(), doc.data(), doc.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_FloorReadFile(benchmark::State& state) {
    const bool kml = state.range(0) == 1;
    const std::string& doc = Document(kml, static_cast<int>(state.range(1)));
    const std::string path = DocumentFile(kml, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::vector<char> bytes = ReadWhole(path.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_Expat(benchmark::State& state) {
    const bool kml = state.range(0) == 1;
    const std::string& doc = Document(kml, static_cast<int>(state.range(1)));
    Points points = PointList(state);
    for (auto _ : state) {
        points.clear();
        if (!ExpatFromMemory(doc, kml, points)) state.SkipWithError("expat refused the document");
    }
    Finish(state, doc, points.size());
}

// In place without changing the bytes: no copy.
void BM_Plain(benchmark::State& state) {
    const bool kml = state.range(0) == 1;
    const std::string& doc = Document(kml, static_cast<int>(state.range(1)));
    Points points = PointList(state);
    for (auto _ : state) {
        points.clear();
        if (!PlainInPlace(doc, kml, points)) state.SkipWithError("the plain reader refused the document");
    }
    Finish(state, doc, points.size());
}

// The copy into a buffer of its own is part of it: parsing in place changes the bytes.
void BM_Pugixml(benchmark::State& state) {
    const bool kml = state.range(0) == 1;
    const std::string& doc = Document(kml, static_cast<int>(state.range(1)));
    std::vector<char> buffer(doc.size());
    Points points = PointList(state);
    for (auto _ : state) {
        points.clear();
        std::memcpy(buffer.data(), doc.data(), doc.size());
        if (!PugiInPlace(buffer.data(), buffer.size(), kml, points)) state.SkipWithError("pugixml refused the document");
    }
    Finish(state, doc, points.size());
}

// From the file on disk, as a conversion reads it: `parse` is ExpatFromFile or PugiFromFile.
void BM_File(benchmark::State& state, bool (*parse)(const char*, bool, Points&)) {
    const bool kml = state.range(0) == 1;
    const std::string& doc = Document(kml, static_cast<int>(state.range(1)));
    const std::string path = DocumentFile(kml, static_cast<int>(state.range(1)));
    Points points = PointList(state);
    for (auto _ : state) {
        points.clear();
        if (!parse(path.c_str(), kml, points)) state.SkipWithError("the parser refused the document");
    }
    std::remove(path.c_str());
    Finish(state, doc, points.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kml : {0, 1}) {
        for (int count : {10000, 100000}) b->Args({kml, count});
    }
    b->ArgNames({"kml", "points"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_FloorCopy)->Apply(Sizes);
BENCHMARK(BM_FloorReadFile)->Apply(Sizes);
BENCHMARK(BM_Expat)->Apply(Sizes);
BENCHMARK(BM_Plain)->Apply(Sizes);
BENCHMARK(BM_Pugixml)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_File, expat, ExpatFromFile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_File, plain, PlainFromFile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_File, pugixml, PugiFromFile)->Apply(Sizes);

// ---------------------------------------------------------------- one run, hostile input

// One read of a file by one parser, for timing whole processes.
int Once(std::string_view parser, const char* path) {
    const bool kml = std::string_view(path).ends_with(".kml");
    Points points;
    points.keep = false;
    bool ok = false;
    if (parser == "expat") {
        ok = ExpatFromFile(path, kml, points);
    } else if (parser == "plain") {
        ok = PlainFromFile(path, kml, points);
    } else if (parser == "pugixml") {
        ok = PugiFromFile(path, kml, points);
    } else if (parser == "pugixml-huge") {
        pugi::set_memory_management_functions(HugeArena::Allocate, HugeArena::Release);
        const auto [bytes, size] = ReadWholeHuge(path);
        ok = bytes != nullptr && PugiInPlace(bytes, size, kml, points);
    } else if (parser == "read-huge") {
        ok = ReadWholeHuge(path).second > 0;
    } else if (parser == "read") {
        ok = !ReadWhole(path).empty();
    }
    std::printf("%zu points\n", points.size());
    return ok ? 0 : 1;
}

struct Outcome {
    bool accepted = false;
    std::size_t points = 0;
    double ms = 0;
    long peakKb = 0;
};

template <class Parse>
Outcome Try(Parse parse) {
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    o.accepted = parse(o.points);
    o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    o.peakKb = usage.ru_maxrss;
    return o;
}

// Each hostile document through each parser: whether it was refused, how long it
// took and the process's peak memory so far (it only grows, so the cases run
// from the smallest to the largest).
int Hostile() {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&i;</name></wpt></gpx>\n";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ <!ENTITY x SYSTEM \"file:///etc/passwd\"> ]>\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&x;</name></wpt></gpx>\n";
    const std::string externalDtd =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx SYSTEM \"http://example.invalid/gpx.dtd\">\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&undeclared;</name></wpt></gpx>\n";
    const std::string plainDoctype =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>a</name></wpt></gpx>\n";
    std::string deep = "<gpx>";
    for (int i = 0; i < 1000000; ++i) deep += "<a>";
    deep += "<wpt lat=\"1\" lon=\"2\"/>";
    for (int i = 0; i < 1000000; ++i) deep += "</a>";
    deep += "</gpx>";
    const std::string hugeAttribute = "<gpx><wpt lat=\"1\" lon=\"2\" x=\"" + std::string(64 << 20, 'x') + "\"/></gpx>";
    const std::string hugeComment = "<gpx><!--" + std::string(64 << 20, 'x') + "--><wpt lat=\"1\" lon=\"2\"/></gpx>";
    const std::string manyAttributes = [] {
        std::string d = "<gpx><wpt lat=\"1\" lon=\"2\"";
        for (int i = 0; i < 200000; ++i) d += " a" + std::to_string(i) + "=\"1\"";
        return d + "/></gpx>";
    }();
    const struct {
        const char* name;
        const std::string& doc;
    } cases[] = {
        {"entity expansion (billion laughs)", laughs},
        {"external entity (file:///etc/passwd)", external},
        {"external DTD, undeclared entity", externalDtd},
        {"DOCTYPE without declarations", plainDoctype},
        {"nesting 1,000,000 deep", deep},
        {"200,000 attributes on one element", manyAttributes},
        {"one 64 MiB attribute", hugeAttribute},
        {"one 64 MiB comment", hugeComment},
    };
    std::printf("| document | expat | pugixml |\n|---|---|---|\n");
    for (const auto& c : cases) {
        auto describe = [](const Outcome& o) {
            char text[160];
            std::snprintf(text, sizeof text, "%s, %zu points, %.1f ms, peak %ld MiB", o.accepted ? "read" : "refused",
                          o.points, o.ms, o.peakKb / 1024);
            return std::string(text);
        };
        const Outcome e = Try([&](std::size_t& n) {
            Points points;
            const bool ok = ExpatFromMemory(c.doc, false, points);
            n = points.size();
            return ok;
        });
        const Outcome p = Try([&](std::size_t& n) {
            std::vector<char> buffer(c.doc.begin(), c.doc.end());
            Points points;
            const bool ok = PugiInPlace(buffer.data(), buffer.size(), false, points);
            n = points.size();
            return ok;
        });
        std::printf("| %s | %s | %s |\n", c.name, describe(e).c_str(), describe(p).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--once") return Once(argv[2], argv[3]);
    if (argc == 2 && std::string_view(argv[1]) == "--hostile") return Hostile();
    if (argc == 4 && std::string_view(argv[1]) == "--make") {
        const int count = std::atoi(argv[3]);
        std::ofstream(argv[2], std::ios::binary) << MakeDocument(std::string_view(argv[2]).ends_with(".kml"), count);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Converts one file of points of interest into another through the engine's
// library: waymarkshift-library-example INPUT OUTPUT. Failures go to standard
// error, the progress log to standard output.
#include <waymarkshift/session.hpp>

#include <iostream>

namespace {

class PrintingReporter final : public wms::Reporter {
protected:
    void showFailure(const wms::Failure& failure) override {
        std::string text(failure.text);
        for (char& c : text) c = c == '\r' ? '\n' : c;
        std::cerr << failure.title << ": " << text << '\n';
    }
    void showLogLine(std::string_view line, bool) override { std::cout << line << '\n'; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: waymarkshift-library-example INPUT OUTPUT\n";
        return 2;
    }
    PrintingReporter reporter;
    wms::Session session(reporter);
    if (!session.open(argv[1]).ok()) return 1;
    const wms::Outcome saved = session.save(argv[2]);
    if (!saved.ok()) return 1;
    return saved.altered ? 4 : 0;  // saved, but something was changed on the way
}

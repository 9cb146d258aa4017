#include "ui/qt/long_work.hpp"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "ui/desktop.hpp"

namespace wms {

namespace {

// How often the bar shows the bytes done.
constexpr int kProgressIntervalMs = 50;
// The bar's steps for a read.
constexpr int kProgressSteps = 1000;

// The progress dialog: Cancel (its button, Escape, or closing it) only asks
// the work to stop; the dialog stays, blocking the window, until it has.
class WorkDialog final : public QDialog {
public:
    WorkDialog(QWidget* parent, Reporter& reporter, bool saving) : QDialog(parent), reporter_(reporter) {
        setObjectName("progressDialog");
        setWindowTitle(saving ? "Saving" : "Reading");
        setModal(true);
        label_ = new QLabel(saving ? "Saving the entries..." : "Reading the file...", this);
        bar_ = new QProgressBar(this);
        bar_->setObjectName("progressBar");
        bar_->setAccessibleName("Progress");
        bar_->setRange(0, saving ? 0 : kProgressSteps);  // a save's length is not known: a busy bar
        bar_->setValue(0);
        cancel_ = new QPushButton("Cancel", this);
        cancel_->setObjectName("cancelButton");
        connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel_);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addLayout(buttons);
        setMinimumWidth(360);
    }

    void reject() override {
        reporter_.requestCancel();
        label_->setText("Cancelling...");
        cancel_->setEnabled(false);
    }
    void showBytes(std::uint64_t done, std::uint64_t total) {
        if (bar_->maximum() == 0 || total == 0) return;
        const std::uint64_t step = std::min<std::uint64_t>(done, total) * kProgressSteps / total;
        bar_->setValue(static_cast<int>(step));
    }

private:
    Reporter& reporter_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace

Outcome RunLongWork(QWidget* parent, DesktopReporter& reporter, const std::function<Outcome()>& work,
                    std::uint64_t bytes, bool saving) {
    if (bytes < kLongWorkBytes) return work();

    WorkDialog dialog(parent, reporter, saving);
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] { dialog.showBytes(reporter.progressBytes(), bytes); });

    // Nothing is shown from the worker: the reporter keeps it until the end.
    reporter.holdShowing();
    Outcome outcome;
    std::thread worker([&] {
        outcome = work();
        // Ends the loop below on the interface thread (queued: it may not have started yet).
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    dialog.show();
    timer.start(kProgressIntervalMs);
    loop.exec();
    worker.join();
    timer.stop();
    dialog.hide();
    reporter.showHeld();
    return outcome;
}

}  // namespace wms

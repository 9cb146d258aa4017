// The one error path: what each kind of failure does, and which is recorded
// when several happen.
#include "core/failure.hpp"
#include "core/state.hpp"
#include "tests/test_support.hpp"

namespace wms {
namespace {

using test::ProgramTest;

TEST_F(ProgramTest, EachKindShowsItsBoxAndOnlyRecordFailuresEndTheRun) {
    const struct {
        FailureKind kind;
        bool endsTheRun;
    } cases[] = {
        {FailureKind::DataError, true},         {FailureKind::StorageLimit, true},
        {FailureKind::ProgramError, true},      {FailureKind::UnsupportedType, false},
        {FailureKind::InputUnreadable, false},  {FailureKind::OutputUnwritable, false},
    };
    for (const auto& c : cases) {
        test::StartFreshRun();
        backend().messageBoxes.clear();
        ReportFailure(c.kind, kIconStop, "what\rwhy", "Title");
        EXPECT_TRUE(test::ShowedOneBox(backend(), "Title", "what\rwhy", kIconStop));
        EXPECT_EQ(QuitRequested(), c.endsTheRun) << static_cast<int>(c.kind);
        EXPECT_EQ(EndsTheRun(c.kind), c.endsTheRun);
        EXPECT_EQ(RecordedFailure(), c.kind);
    }
}

TEST_F(ProgramTest, TheMostSeriousFailureIsRecorded) {
    EXPECT_EQ(RecordedFailure(), FailureKind::None);
    ReportFailure(FailureKind::DataError, kIconExclamation, "a", "A");
    ReportFailure(FailureKind::InputUnreadable, kIconExclamation, "b", "B");
    ReportFailure(FailureKind::StorageLimit, kIconExclamation, "c", "C");
    EXPECT_EQ(RecordedFailure(), FailureKind::InputUnreadable);
    EXPECT_EQ(backend().messageBoxes.size(), 3u);
    ClearRecordedFailure();
    EXPECT_EQ(RecordedFailure(), FailureKind::None);
}

}  // namespace
}  // namespace wms

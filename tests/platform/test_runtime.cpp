// Protects the asynchronous runtime: ordering, sleeps, cancellation, background work and weak owners.
#include "platform/Async.h"
#include "platform/RealScheduler.h"
#include "platform/VirtualScheduler.h"

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace moxen::platform;
using namespace std::chrono_literals;

namespace {

QString ms(Duration d) {
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// A small owner for the weak-ownership tests; counts what reaches it.
class Owner : public QObject {
public:
    int ticks = 0;
    int resumed = 0;
};

// A scenario with sleeps, spawns, a timer and a background job; returns what happened, in order.
QStringList runScenario() {
    VirtualScheduler s;
    QStringList trace;
    for (int i = 0; i < 3; ++i) {
        spawn(s, [&s, &trace, i]() -> Task<> {
            trace << "start" + QString::number(i) + "@" + ms(s.now());
            co_await sleep(s, std::chrono::milliseconds(30 * (3 - i)));
            trace << "woke" + QString::number(i) + "@" + ms(s.now());
            const int v = co_await inBackground(s, [i] { return i * 10; });
            trace << "bg" + QString::number(v) + "@" + ms(s.now());
        });
    }
    RepeatingTimer timer(s, 40ms, [&] { trace << "tick@" + ms(s.now()); });
    s.advance(130ms);
    return trace;
}

// Parameters, unlike a lambda's captures, live in the coroutine frame.
Task<> sleepThenSet(Scheduler& s, bool& flag) {
    co_await sleep(s, 1s);
    flag = true;
}

} // namespace

class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    void spawnIsQueuedAndRunsInOrder() {
        // given a virtual scheduler
        VirtualScheduler s;
        QStringList trace;
        // when three operations are spawned
        for (int i = 0; i < 3; ++i)
            spawn(s, [&trace, i]() -> Task<> {
                trace << QString::number(i);
                co_return;
            });
        trace << "after spawn";
        // then none ran inline, and they run in the order spawned at the next turn
        QCOMPARE(trace, QStringList{"after spawn"});
        s.runUntilIdle();
        QCOMPARE(trace, (QStringList{"after spawn", "0", "1", "2"}));
        QCOMPARE(s.now(), Duration::zero());
    }

    void sleepsFireInTimeOrderAndEqualTimesInScheduleOrder() {
        VirtualScheduler s;
        QStringList trace;
        const std::pair<const char*, int> sleeps[] = {{"a", 50}, {"b", 10}, {"c", 50}, {"d", 0}};
        for (auto [name, delay] : sleeps)
            spawn(s, [&, name = name, delay = delay]() -> Task<> {
                const bool full = co_await sleep(s, std::chrono::milliseconds(delay));
                trace << QString::fromLatin1(name) + "@" + ms(s.now()) + (full ? "" : "!");
            });
        s.advance(49ms);
        QCOMPARE(trace, (QStringList{"d@0", "b@10"}));
        s.advance(1ms);
        QCOMPARE(trace, (QStringList{"d@0", "b@10", "a@50", "c@50"}));
        QCOMPARE(s.now(), Duration(50ms));
    }

    void cancellationCutsASleepShort() {
        VirtualScheduler s;
        CancellationToken token;
        std::optional<bool> result;
        Duration wokeAt{-1};
        spawn(s, [&]() -> Task<> {
            result = co_await sleep(s, 5s, token);
            wokeAt = s.now();
        });
        s.advance(1s);
        QVERIFY(!result);
        token.cancel();
        s.runUntilIdle();
        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(wokeAt, Duration(1s));
        // a sleep on an already cancelled token does not wait at all
        std::optional<bool> second;
        spawn(s, [&]() -> Task<> { second = co_await sleep(s, 5s, token); });
        s.runUntilIdle();
        QCOMPARE(second, std::optional<bool>(false));
        // and nothing fires later
        s.advance(10s);
        QCOMPARE(wokeAt, Duration(1s));
    }

    void cancellableTaskSeesItsToken() {
        VirtualScheduler s;
        QStringList trace;
        auto handle = spawnCancellable(s, [&](CancellationToken token) -> Task<> {
            const bool full = co_await sleep(s, 350ms, token);
            trace << (full ? "expanded" : "cancelled") + QString("@") + ms(s.now());
        });
        s.advance(100ms);
        handle.cancel();
        s.advance(1s);
        QCOMPARE(trace, QStringList{"cancelled@100"});
    }

    void backgroundResultArrivesOnTheMainThread() {
        VirtualScheduler s;
        QThread* workThread = nullptr;
        QThread* resumeThread = nullptr;
        int value = 0;
        spawn(s, [&]() -> Task<> {
            value = co_await inBackground(s, [&] {
                workThread = QThread::currentThread();
                return 42;
            });
            resumeThread = QThread::currentThread();
        });
        s.runUntilIdle();
        QCOMPARE(value, 42);
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(resumeThread, QThread::currentThread());
    }

    void interleavedJobsSeeTheWorldChangeBetweenReads() {
        // given a job that makes three reads, each costing 100 ms, of a value the main thread changes
        VirtualScheduler s;
        s.setInterleavedJobs(true);
        int value = 0;
        QStringList trace;
        spawn(s, [&]() -> Task<> {
            co_await inBackground(s, [&] {
                for (int i = 0; i < 3; ++i) {
                    s.holdCurrentJob(100ms);
                    trace << QStringLiteral("read %1").arg(value);
                }
            });
            trace << "job done@" + ms(s.now());
        });
        s.callAfter(150ms, [&] { value = 1; });
        s.callAfter(250ms, [&] { value = 2; });
        // when the clock runs, and a second job starts while the first one waits
        s.callAfter(50ms, [&] {
            spawn(s, [&]() -> Task<> {
                co_await inBackground(s, [&] { trace << QStringLiteral("second job@%1").arg(ms(s.now())); });
            });
        });
        s.advance(1s);
        // then each read is served at its own time, after the changes due before it
        QCOMPARE(trace, (QStringList{"second job@50", "read 0", "read 1", "read 2", "job done@300"}));
    }

    void destroyingTheClockEndsHeldJobs() {
        // given an interleaved job held far in the future
        bool ended = false;
        {
            VirtualScheduler s;
            s.setInterleavedJobs(true);
            s.runDetached(
                [&] {
                    s.holdCurrentJob(1h);
                    ended = true;
                },
                [] { QFAIL("a completion ran after the clock was gone"); });
            s.advance(1s);
        }
        // then it ran to its end before the clock went, and its completion never ran
        QVERIFY(ended);
    }

    void finishingHeldJobsLeavesTheClockUsable() {
        // given an interleaved job held for an hour (what it reads is about to go away)
        VirtualScheduler s;
        s.setInterleavedJobs(true);
        bool ended = false;
        int completions = 0;
        s.runDetached(
            [&] {
                s.holdCurrentJob(1h);
                ended = true;
            },
            [&] { ++completions; });
        s.advance(1s);
        QVERIFY(!ended);
        // when it is finished early, then the clock goes on past the hour
        s.finishHeldJobs();
        QVERIFY(ended);
        s.advance(2h);
        // then its completion runs once, at its time, and its cancelled resumption never runs
        QCOMPARE(completions, 1);
    }

    void heldJobCostsItsTimeAndMainThreadWorkRunsMeanwhile() {
        // given a background job that blocks twice for 150 ms (two timed-out reads)
        VirtualScheduler s;
        QStringList trace;
        spawn(s, [&]() -> Task<> {
            co_await inBackground(s, [&] {
                s.holdCurrentJob(150ms);
                s.holdCurrentJob(150ms);
            });
            trace << "job done@" + ms(s.now());
        });
        // when a main-thread call is due during the job
        s.callAfter(100ms, [&] { trace << "timer@" + ms(s.now()); });
        s.advance(1s);
        // then the timer runs on time and the job ends exactly its held time later
        QCOMPARE(trace, (QStringList{"timer@100", "job done@300"}));
    }

    void aLargeBatchCompletesByCostThenSubmissionOrder() {
        // given more jobs in one batch than there are workers, each charged 0 to 30 ms
        VirtualScheduler s;
        QStringList trace;
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < 40; ++i) {
            const int cost = 10 * ((i * 7) % 4);
            expected.emplace_back(cost, i);
            s.runDetached([&s, cost] { s.holdCurrentJob(std::chrono::milliseconds(cost)); },
                          [&trace, &s, i] { trace << QString::number(i) + "@" + ms(s.now()); });
        }
        // when the clock runs
        s.advance(1s);
        // then every completion lands at its own cost, equal costs in the order the jobs were started
        std::sort(expected.begin(), expected.end());
        QStringList want;
        for (auto [cost, i] : expected)
            want << QString::number(i) + "@" + QString::number(cost);
        QCOMPARE(trace, want);
    }

    void jobsWaitingAtDestructionStillRun() {
        // Several schedulers in turn, so workers are started and stopped repeatedly.
        for (int round = 0; round < 20; ++round) {
            std::atomic<int> ran = 0;
            {
                VirtualScheduler s;
                s.runDetached([&ran] { ran++; }, [] {});
                s.runUntilIdle();
                for (int i = 0; i < 5; ++i)
                    s.runDetached([&ran] { ran++; }, [] {});
            }
            QCOMPARE(ran.load(), 6);
        }
    }

    void droppedTaskStillRunsToItsEnd() {
        VirtualScheduler s;
        bool finished = false;
        {
            auto task = sleepThenSet(s, finished);
            Q_UNUSED(task);
        }
        s.advance(2s);
        QVERIFY(finished);
    }

    void destroyedOwnerIsNotTouchedByItsTimerOrTasks() {
        VirtualScheduler s;
        auto* owner = new Owner;
        QPointer<Owner> weak(owner);
        RepeatingTimer timer(
            s, 3s, [weak] { weak->ticks++; }, owner);
        bool taskSawOwnerGone = false;
        spawn(s, [&s, weak, &taskSawOwnerGone]() -> Task<> {
            co_await sleep(s, 5s);
            if (!weak) {
                taskSawOwnerGone = true;
                co_return;
            }
            weak->resumed++;
        });
        s.advance(3s);
        QCOMPARE(owner->ticks, 1);
        delete owner;
        // ASan would flag any touch of the freed owner from here on.
        s.advance(10s);
        QVERIFY(taskSawOwnerGone);
        QVERIFY(!timer.isValid());
    }

    void timerStopsWhenDestroyedOrInvalidated() {
        VirtualScheduler s;
        int ticks = 0;
        {
            RepeatingTimer timer(s, 1s, [&] { ticks++; });
            s.advance(2500ms);
            QCOMPARE(ticks, 2);
        }
        s.advance(5s);
        QCOMPARE(ticks, 2);
        RepeatingTimer other(s, 1s, [&] { ticks++; });
        other.invalidate();
        s.advance(5s);
        QCOMPARE(ticks, 2);
    }

    void identicalRunsGiveIdenticalTraces() {
        const auto first = runScenario();
        QVERIFY(first.size() > 6);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(runScenario(), first);
    }

    void realSchedulerResumesBackgroundWorkOnTheMainThread() {
        // The interactive scheduler: zero delays only, so nothing waits on wall-clock time.
        RealScheduler s;
        QStringList trace;
        QThread* resumeThread = nullptr;
        spawn(s, [&]() -> Task<> {
            trace << "a";
            const int v = co_await inBackground(s, [] { return 7; });
            trace << QString::number(v);
            resumeThread = QThread::currentThread();
        });
        trace << "queued";
        QTRY_COMPARE(trace, (QStringList{"queued", "a", "7"}));
        QCOMPARE(resumeThread, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestRuntime)
#include "test_runtime.moc"

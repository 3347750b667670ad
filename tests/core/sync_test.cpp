/*
 * Checks that TMultiReadExclusiveWriteSynchronizer lets a writer re-enter and read inside its own
 * write, keeps other readers out until every nested write has ended, lets readers share, and makes
 * a writer wait for them. Also checks that TThread runs Execute off the main thread.
 */
#include "core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pogoda {
namespace {

using namespace std::chrono_literals;

TEST(MultiReadExclusiveWrite, WriterMayReenterAndReadersShare) {
    TMultiReadExclusiveWriteSynchronizer lock;
    lock.BeginWrite();
    lock.BeginWrite();  // re-entered by the same thread
    lock.BeginRead();   // and read while writing
    lock.EndRead();
    lock.EndWrite();

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.BeginRead();
        readerIn = true;
        lock.EndRead();
    });
    // The pause only gives the other thread time to get in if the lock allowed it; it can fail the
    // test but cannot prove the thread is blocked.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(readerIn) << "a reader got in while the writer still held the lock once";
    lock.EndWrite();
    reader.join();
    EXPECT_TRUE(readerIn);

    // Two readers at once, a writer waits for both.
    lock.BeginRead();
    std::atomic<bool> secondReader{false}, writerIn{false};
    std::thread r2([&] {
        lock.BeginRead();
        secondReader = true;
        lock.EndRead();
    });
    r2.join();
    EXPECT_TRUE(secondReader);
    std::thread w([&] {
        lock.BeginWrite();
        writerIn = true;
        lock.EndWrite();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writerIn);
    lock.EndRead();
    w.join();
    EXPECT_TRUE(writerIn);
}

class Recorder : public TThread {
public:
    // Waits in the destructor so the object is not destroyed while Execute may still be running.
    ~Recorder() override { WaitFor(); }
    // Starts true, so the test also fails if Execute never runs.
    std::atomic<bool> ranOnMain{true};

protected:
    void Execute() override { ranOnMain = IsMainThread(); }
};

TEST(Thread, RunsOffTheMainThread) {
    EXPECT_TRUE(IsMainThread());
    Recorder r;
    r.Start();
    r.WaitFor();
    EXPECT_TRUE(r.Finished());
    EXPECT_FALSE(r.ranOnMain);
}

}  // namespace
}  // namespace pogoda

// The unbounded multi-producer channel.
#include <gtest/gtest.h>

#include <thread>

#include "core/channel.hpp"

namespace noravel {
namespace {

using namespace std::chrono_literals;

TEST(Channel, QueuedValuesOutliveTheSendersThenItReportsClosed) {
    auto [tx, rx] = make_channel<int>();
    {
        Sender<int> copy = tx;
        EXPECT_TRUE(copy.send(1));
        EXPECT_TRUE(tx.send(2));
    }
    tx = Sender<int>();  // last sender gone
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.recv_for(1ms).value, 2);
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.recv_for(1ms).status, RecvStatus::closed);
}

TEST(Channel, WaitsTimeOutWhileASenderLives) {
    auto [tx, rx] = make_channel<int>();
    const auto result = rx.recv_for(1ms);
    EXPECT_EQ(result.status, RecvStatus::timeout);
    EXPECT_FALSE(result.value.has_value());
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto channel = make_channel<int>();
    Sender<int> tx = channel.first;
    { auto rx = std::move(channel.second); }
    EXPECT_FALSE(tx.send(1));
    EXPECT_FALSE(Sender<int>().send(1)) << "a detached sender";
}

TEST(Channel, ManyProducersKeepTheirOwnOrder) {
    auto [tx, rx] = make_channel<int>();
    constexpr int kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([tx = tx, p] {
            for (int i = 0; i < kEach; ++i) tx.send(p * kEach + i);
        });
    tx = Sender<int>();
    std::vector<int> last(3, -1);
    int count = 0;
    while (auto v = rx.recv()) {
        const int p = *v / kEach;
        EXPECT_GT(*v % kEach, last[p]);
        last[p] = *v % kEach;
        ++count;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(count, 3 * kEach);
}

}  // namespace
}  // namespace noravel

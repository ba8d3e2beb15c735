// Servers that are lost, not there or something else; strangers on the bus; too much of everything.
#include "platform/faults/fault_fixture.h"
#include "platform/nats/nats_endpoint.h"
#include "platform/nats/nats_fixture.h"
#include "platform/nats/nats_stranger_peer.h"
#include "testing/capture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ribkit::platform {

namespace {

TEST_F(over_nats, what_is_held_back_too_long_is_lost_and_told) {
    constexpr uint32_t kept = 65536;
    const qip_addr small{2, 2};
    ASSERT_EQ(error_of(qip_listen(rib_handle, &small, 1)), 0);
    yelk_hist_clear();
    for (uint32_t number = 0; number < kept + 1000; ++number) {
        ASSERT_EQ(send_text(client, std::to_string(number), nullptr, small), 0);
    }
    const auto told = [] {
        return testing::printed_by(yelk_hist_print).find("nats: more than can be held back for ") != std::string::npos;
    };
    for (int attempt = 0; !told() && attempt < 6000; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    EXPECT_TRUE(told());
    for (uint32_t number = 0; number < kept; ++number) {
        ASSERT_EQ(taken(rib_handle, within(60000)), std::to_string(number));
    }
    ASSERT_EQ(send_text(client, "end", nullptr, small), 0);
    uint32_t more = 0;
    while (taken(rib_handle, within(60000)) != "end") {
        ++more;
    }
    EXPECT_LT(more, 1000U);
}

// What arrives is handed over until the connection has ended, and no longer.
TEST_F(over_nats, closing_amid_all_that_arrives) {
    const qip_addr busy{2, 3};
    std::atomic<bool> enough{false};
    std::thread sending{[&] {
        while (!enough) {
            EXPECT_EQ(send_text(client, "more", nullptr, busy), 0);
        }
    }};
    for (int count = 0; count < 100; ++count) {
        const uint32_t closing = opened(server.url());
        EXPECT_EQ(error_of(qip_listen(closing, &busy, 10)), 0);
        EXPECT_EQ(taken(closing, within(60000)), "more");
        EXPECT_EQ(qip_close(closing), 0);
    }
    enough = true;
    sending.join();
}

// The first message to an address waits until the server has seen it; here it never does.
TEST_F(over_nats, a_server_lost_with_the_first_message_refuses_it) {
    server.suspend();
    std::thread stopping{[this] {
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
        server.stop();
    }};
    EXPECT_EQ(answer_to(client, "never seen"), not_sent(ENOTCONN));
    stopping.join();
}

// A later message is sent once it has left: what is lost with the server then is its answer.
TEST_F(over_nats, a_lost_server_ends_waits_and_comes_back) {
    EXPECT_EQ(send_text(client, "first"), 0);
    EXPECT_EQ(taken(rib_handle, within(60000)), "first");
    std::thread stopping{[this] {
        taken(rib_handle, within(0));
        server.stop();
    }};
    EXPECT_EQ(answer_to(client, "never answered"), refused(ECONNRESET));
    stopping.join();
    EXPECT_EQ(send_text(client, "?"), ENOTCONN);
    EXPECT_EQ(qip_reconnections(client), 0U);
    server.start();
    const answering serving{rib_handle};
    std::string text;
    for (int attempt = 0; text != "again!" && attempt < 3000; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
        text = answer_to(client, "again");
    }
    EXPECT_EQ(text, "again!");
    EXPECT_EQ(qip_reconnections(client), 1U);
}

TEST_F(over_nats, a_stranger_speaks) {
    stranger other{server.url()};
    other.say("rib.fe000001.25.stranger", "short");
    other.say("rib.fe000001.25.stranger", "");
    other.say("rib.fe000001.25.stranger", "8 bytes.and a payload");
    EXPECT_EQ(taken(rib_handle, within(60000)), "and a payload");
    EXPECT_NE(testing::printed_by(yelk_hist_print).find("nats: a message without its head was thrown away"),
              std::string::npos);
}

// An inbox of one's own choice gets the answer, whatever it is called.
TEST_F(over_nats, a_stranger_asks) {
    stranger other{server.url()};
    other.listen("inbox");
    other.ask("rib.fe000001.25.stranger", "inbox", "8 bytes.question");
    qip_ref asked{};
    ASSERT_EQ(qip_recv(rib_handle, &asked, nullptr), 0);
    EXPECT_EQ(text_of(asked), "question");
    EXPECT_EQ(qip_rr_token_get(&asked), 0U);
    EXPECT_EQ(answer_text(rib_handle, asked, "answer"), 0);
    EXPECT_EQ(qip_drop(rib_handle, &asked), 0);
    const std::string heard = other.heard();
    EXPECT_EQ(heard.substr(std::min(heard.size(), nats_head_size)), "answer");
}

// As the client library calls it: for a subscription that is not read fast enough, and after everything has ended.
TEST(nats_errors, are_told_where_somebody_listens) {
    yelk_hist_clear();
    const auto end = std::make_shared<nats_endpoint>(nats_place{});
    callback_target target{end};
    nats_callbacks::on_error(nullptr, nullptr, NATS_SLOW_CONSUMER, &target);
    const std::string told = std::string{"nats: "} + natsStatus_GetText(NATS_SLOW_CONSUMER);
    EXPECT_NE(testing::printed_by(yelk_hist_print).find(told), std::string::npos);
    yelk_hist_clear();
    target.end.reset();
    nats_callbacks::on_error(nullptr, nullptr, NATS_SLOW_CONSUMER, &target);
    EXPECT_EQ(testing::printed_by(yelk_hist_print), "");
}

TEST_F(over_nats, a_stranger_answers) {
    stranger other{server.url()};
    other.answer("rib.00000002.2.*");
    EXPECT_EQ(answer_to(client, "question", {2, 2}), refused(EBADMSG));
}

// A server keeps real time.

TEST_F(over_nats, no_virtual_clock_while_a_handle_is_open) {
    ASSERT_EQ(load_script("fail send 1 EIO"), "");
    EXPECT_EQ(load_script("seed 1\nclock virtual\n"),
              ":2: no virtual clock while a handle is open that other processes reach");
    EXPECT_EQ(send_text(client, "?"), EIO); // the script before stays in force
    qip_close(client);
    EXPECT_EQ(load_script("clock virtual"), ":1: no virtual clock while a handle is open that other processes reach");
    qip_close(rib_handle);
    EXPECT_EQ(load_script("clock virtual"), "");
    EXPECT_EQ(error_of_opening(server.url()), ENOTSUP);
    EXPECT_EQ(error_of_opening("local:"), 0);
    EXPECT_EQ(load_script(nullptr), "");
    EXPECT_EQ(error_of_opening(server.url()), 0);
}

// A handle that could not be opened claims nothing.

TEST(nats_servers, that_are_not_there_keep_no_time) {
    EXPECT_EQ(error_of_opening("nats://127.0.0.1:1"), ECONNREFUSED);
    EXPECT_EQ(error_of_opening("nats://[::1]:1"), ECONNREFUSED);
    EXPECT_EQ(error_of_opening("nats://no..where"), EHOSTUNREACH) << "no name of a host";
    EXPECT_EQ(error_of_opening("nats://user:word@no..where:4222/blue"), EHOSTUNREACH);
    EXPECT_EQ(load_script("clock virtual"), "");
    EXPECT_EQ(load_script(nullptr), "");
}

/// Says something to whoever connects first, and hangs up.
class something_else {
  public:
    explicit something_else(std::string text) : text_(std::move(text)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr *>(&address), size), 0);
        EXPECT_EQ(listen(socket_, 1), 0);
        EXPECT_EQ(getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size), 0);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread{[this] {
            const int peer = accept(socket_, nullptr, nullptr);
            EXPECT_EQ(send(peer, text_.data(), text_.size(), 0), static_cast<ssize_t>(text_.size()));
            close(peer);
        }};
    }
    something_else(const something_else &) = delete;
    something_else &operator=(const something_else &) = delete;
    ~something_else() {
        thread_.join();
        close(socket_);
    }

    [[nodiscard]] std::string url() const { return "nats://127.0.0.1:" + std::to_string(port_); }

  private:
    std::string text_;
    int socket_ = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port_ = 0;
    std::thread thread_;
};

TEST(nats_servers, that_are_something_else) {
    EXPECT_EQ(error_of_opening(something_else{"220 mail\r\n"}.url()), EPROTO);
    EXPECT_EQ(error_of_opening(something_else{""}.url()), ECONNREFUSED);
}

TEST(nats_servers, that_do_not_answer_are_waited_for_as_long_as_said) {
    const nats_server server;
    server.suspend();
    uint32_t handle = 0;
    EXPECT_EQ(error_of(qip_open_within(server.url().c_str(), 1, &handle)), ETIMEDOUT);
    EXPECT_EQ(handle, 0U);
}

TEST(nats_servers, that_are_not_there) {
    nats_server server;
    server.stop();
    EXPECT_EQ(error_of_opening(server.url()), ECONNREFUSED);
}

} // namespace

} // namespace ribkit::platform

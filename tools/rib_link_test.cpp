// What a client hears of the RIB, and what it makes of silence.
#include "tools/rib_link.h"

#include "rib_codes.h"
#include "rib_wrap.h"
#include "ribkit_rib.h"
#include "testing/capture.h"
#include "tools/fault_script.h"
#include "tools/input_error.h"
#include "tools/pauses.h"
#include "tools/rib_service.h"

#include <gtest/gtest.h>

namespace ribkit {
namespace {

using namespace std::chrono_literals;
using testing::printed_by;

constexpr const char *bus = "local:rib_link_test";
constexpr auto no_wait = 0ms;

std::string complaint_of(const std::string &url) {
    try {
        service_handle handle(url);
    } catch (const input_error &error) {
        return error.what();
    }
    return "";
}

std::string failure_of(rib_link &link) {
    std::string what;
    printed_by([&] {
        try {
            link.ask(1, {});
        } catch (const no_answer &error) {
            what = error.what();
        }
    });
    return what;
}

TEST(service_handle, a_url_is_shown_without_its_secrets) {
    EXPECT_EQ(shown_url("nats://me:secret@host:4222/blue?queue=q"), "nats://host:4222/blue?queue=q");
    EXPECT_EQ(shown_url("tls://token@host"), "tls://host");
    EXPECT_EQ(shown_url("nats://me:p@ss@host"), "nats://host");
    EXPECT_EQ(shown_url("nats://host/blue"), "nats://host/blue");
    EXPECT_EQ(shown_url("local:a@b"), "local:a@b");
}

TEST(service_handle, a_mistaken_url_is_the_users) {
    const std::string forms = "; local:[NAME], unix:DIRECTORY, nats://HOST[:PORT][/FABRIC] or tls://...";
    EXPECT_EQ(complaint_of("pigeon:"), "pigeon:: no such transport" + forms);
    EXPECT_EQ(complaint_of("nats://"), "nats://: malformed URL" + forms);
}

TEST(service_handle, a_server_is_waited_for_with_patience) {
    const testing::fault_script script("fail open 1 ECONNREFUSED\nfail open 2 ECONNREFUSED\nfail open 4 ECONNREFUSED\n"
                                       "fail open 5 EACCES\n");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(service_handle(bus, 1s));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ribkit: waiting for a server at local:rib_link_test\n");
    EXPECT_THROW(service_handle(bus, no_wait), std::runtime_error); // the fourth
    EXPECT_THROW(service_handle(bus, 1s), std::runtime_error);      // not permitted, which no patience helps
    EXPECT_NO_THROW(service_handle(bus, no_wait));
}

TEST(pauses, double_until_patience_ends) {
    pauses trying(400ms);
    EXPECT_FALSE(trying.first());
    EXPECT_EQ(trying.next(), 50ms);
    EXPECT_TRUE(trying.first());
    EXPECT_EQ(trying.next(), 100ms);
    EXPECT_FALSE(trying.first());
    EXPECT_EQ(trying.next(), 200ms);
    EXPECT_EQ(trying.next(), 50ms);
    EXPECT_EQ(trying.next(), std::nullopt);
    EXPECT_EQ(pauses(no_wait).next(), std::nullopt);
    pauses longest(1h);
    for (int i = 0; i < 5; i++) {
        longest.next();
    }
    EXPECT_EQ(longest.next(), 1000ms);
}

TEST(rib_link, hears_that_the_rib_has_started) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    EXPECT_FALSE(link.heard_of_start(no_wait));
    {
        const rib_service rib(bus);
        EXPECT_TRUE(link.heard_of_start(1s));
        EXPECT_FALSE(link.heard_of_start(no_wait));
    }
    for (int i = 0; i < 3; i++) {
        const rib_service rib(bus);
    }
    EXPECT_TRUE(link.heard_of_start(1s)); // of all of them
    EXPECT_FALSE(link.heard_of_start(no_wait));
    EXPECT_EQ(qip_refs_held(), 0U);
}

TEST(rib_link, other_news_do_not_matter) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    const service_handle other(bus);
    ASSERT_EQ(rib_wrap_qip_note(other.number(), RIBKIT_OPCODE_STARTED + 1, "news", 4), 0);
    EXPECT_FALSE(link.heard_of_start(1s));
    EXPECT_EQ(qip_refs_held(), 0U);
}

TEST(rib_link, silence_has_a_reason) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: nobody listens");
    const testing::fault_script script("clock virtual\ndrop 2\n"); // behind the news that the RIB has started
    const rib_service rib(bus);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
    EXPECT_EQ(result_text(RIB_FAILED), "failed");
    EXPECT_EQ(result_text(RIB_PLATFORM_FAILURE | EACCES), "Permission denied");
}

TEST(rib_link, awaits_a_rib_without_a_word) {
    const testing::fault_script script("clock virtual\n");
    rib_link link(bus, RIB_CLIENT_FSPF);
    const std::string printed = printed_by([&] {
        pauses trying(1min);
        EXPECT_FALSE(is_answered(service_handle(bus)));
        EXPECT_FALSE(link.await(trying));
        EXPECT_EQ(trying.next(), std::nullopt);
        const rib_service rib(bus);
        trying = pauses(1min);
        EXPECT_TRUE(is_answered(service_handle(bus)));
        EXPECT_TRUE(link.await(trying));
        EXPECT_EQ(trying.next(), 100ms); // after one pause
        EXPECT_TRUE(link.heard_of_start());
        EXPECT_FALSE(link.heard_of_start());
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(qip_refs_held(), 0U);
}

TEST(rib_link, a_closed_one_ends_waits) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    link.close();
    EXPECT_THROW(link.heard_of_start(1h), link_closed);
    printed_by([&] { EXPECT_THROW(link.ask(1, {}), link_closed); });
    service_handle closed(bus);
    closed.close();
    EXPECT_THROW(is_answered(closed), link_closed);
}

TEST(rib_link, a_damaged_envelope_is_no_answer_and_is_dropped) {
    const testing::fault_script script("clock virtual\ntruncate 3 120\ntruncate 4 100\ntruncate 5 100\n");
    rib_link link(bus, RIB_CLIENT_FSPF, {.envelopes = true}); // hears the RIB's start: message 1
    const rib_service rib(bus);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: bad parameters"); // 2, answered by 3
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(failure_of(link), "no answer from the RIB: bad parameters"); // 4, answered by 5
    EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, 37), "ribkit: the RIB refuses opcode 0x221 ");
    EXPECT_TRUE(link.heard_of_start(no_wait));
    EXPECT_EQ(qip_refs_held(), 0U);
}

} // namespace
} // namespace ribkit

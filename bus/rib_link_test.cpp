// What a client hears of the RIB, and what it makes of silence.
#include "bus/rib_link.h"

#include "base/input_error.h"
#include "bus/history.h"
#include "bus/module_link.h"
#include "protocol/route_messages.h"
#include "rib/service/rib_service.h"
#include "rib_codes.h"
#include "rib_wrap.h"
#include "ribkit_rib.h"
#include "testing/capture.h"
#include "testing/fault_script.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace ribkit::bus {
namespace {

using namespace std::chrono_literals;
using testing::printed_by;

constexpr const char *bus = "local:rib_link_test";
constexpr auto no_wait = 0ms;

std::string complaint_of(const std::string &url) {
    try {
        service_handle handle(url);
    } catch (const base::input_error &error) {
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
    EXPECT_EQ(shown_url("a@b://host"), "a@b://host");
}

TEST(service_handle, a_mistaken_url_is_the_users) {
    const std::string forms = "; local:[NAME], unix:DIRECTORY, nats://HOST[:PORT][/FABRIC] or tls://...";
    EXPECT_EQ(complaint_of("pigeon:"), "pigeon:: no such transport" + forms);
    EXPECT_EQ(complaint_of("unix:"), "unix:: malformed URL" + forms);
}

TEST(service_handle, a_server_is_waited_for_with_patience) {
    const testing::fault_script script("fail open 1 ECONNREFUSED\nfail open 2 ECONNREFUSED\nfail open 4 ECONNREFUSED\n"
                                       "fail open 5 EACCES\n");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(service_handle(bus, 1s));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ribkit: waiting for a server at local:rib_link_test, for 1s at most\n");
    EXPECT_THROW(service_handle(bus, no_wait), std::runtime_error); // the fourth
    EXPECT_THROW(service_handle(bus, 1s), std::runtime_error);      // not permitted, which no patience helps
    EXPECT_NO_THROW(service_handle(bus, no_wait));
}

TEST(service_handle, says_what_is_wrong_with_a_server) {
    const auto failure = [](const std::string &script, const std::string &url, std::chrono::milliseconds patience) {
        const testing::fault_script faults(script);
        try {
            service_handle handle(url, patience);
        } catch (const std::runtime_error &error) {
            return std::string(error.what());
        }
        return std::string();
    };
    for (const std::string url : {"nats://host", "tls://host"}) {
        EXPECT_EQ(failure("fail open 1 " + std::to_string(EPROTONOSUPPORT) + "\n", url, 1s),
                  "cannot open " + url + ": Protocol not supported");
        EXPECT_EQ(failure("fail open 1 EHOSTUNREACH\n", url, no_wait),
                  "cannot open " + url + ": the name of the host has no address");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(failure("fail open 1 EHOSTUNREACH\n", bus, 1s), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ribkit: waiting for a server at local:rib_link_test, for 1s "
                                                        "at most: the name of the host has no address\n");
}

TEST(history, takes_no_lines_where_they_are_switched_off) {
    yelk_hist_clear();
    yelk_hist_subtype_set(0x740000, 1, 0);
    note_in_history(std::string("ignored"));
    yelk_hist_subtype_set(0x740000, 1, 1);
    note_in_history(std::string("kept"));
    const std::string said = printed_by(yelk_hist_print);
    EXPECT_EQ(said.find("ignored"), std::string::npos);
    EXPECT_NE(said.find(": kept\n"), std::string::npos);
    yelk_hist_clear();
}

TEST(module_link, says_why_there_is_no_answer) {
    const auto failure = [](const std::string &faults) {
        const testing::fault_script script("clock virtual\n" + faults);
        module_link module(bus, 3, 1s);
        try {
            module.ask(1, {});
        } catch (const std::runtime_error &error) {
            return std::string(error.what());
        }
        return std::string();
    };
    const std::string none = "no answer from module 3 at local:rib_link_test: ";
    EXPECT_EQ(failure(""), none + "nobody listens there");
    const service_handle silent(bus);
    const qip_addr there{RIBKIT_NODE_MODULE, 3};
    ASSERT_EQ(qip_listen(silent.number(), &there, 4), 0);
    EXPECT_EQ(failure("fail send 1 EACCES\n"), none + "Permission denied");
    EXPECT_EQ(failure("fail send 1 EAGAIN\n"), none + "Connection timed out") << "it is asked again";
}

TEST(rib_link, hears_that_the_rib_has_started) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    EXPECT_FALSE(link.heard_of_start(no_wait));
    {
        const rib::rib_service rib(bus);
        EXPECT_TRUE(link.heard_of_start(1s));
        EXPECT_FALSE(link.heard_of_start(no_wait));
    }
    for (int i = 0; i < 3; i++) {
        const rib::rib_service rib(bus);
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

TEST(rib_link, listens_no_longer_to_one_who_tells_all_the_time) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    const service_handle other(bus);
    const auto tell = [&] { ASSERT_EQ(rib_wrap_qip_note(other.number(), RIBKIT_OPCODE_STARTED + 1, "news", 4), 0); };
    unsigned heard = 0;
    link.hear_notes([&](uint32_t, std::span<const uint8_t>) {
        heard++;
        ASSERT_LT(heard, 1000U);
        tell();
    });
    tell();
    EXPECT_FALSE(link.heard_of_start(no_wait));
    EXPECT_EQ(heard, 64U); // as many as may wait
}

TEST(rib_link, silence_has_a_reason) {
    rib_link link(bus, RIB_CLIENT_FSPF);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: nobody listens");
    const testing::fault_script script("clock virtual\ndrop 2\n"); // behind the news that the RIB has started
    const rib::rib_service rib(bus);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
    EXPECT_EQ(result_text(RIB_FAILED), "failed");
    EXPECT_EQ(result_text(RIB_PLATFORM_FAILURE | EACCES), "Permission denied");
}

TEST(rib_link, a_rib_that_is_too_busy_to_be_asked_is_another_one) {
    const testing::fault_script script("fail send 1 EAGAIN\n");
    patience waiting(1s);
    std::string said;
    try {
        refuse_second_rib(bus, waiting);
    } catch (const std::runtime_error &error) {
        said = error.what();
    }
    EXPECT_EQ(said, "another RIB listens, but does not answer, at local:rib_link_test");
}

TEST(rib_link, awaits_a_rib_with_one_word_on_standard_error) {
    const testing::fault_script script("clock virtual\n");
    rib_link link(bus, RIB_CLIENT_FSPF, {.patience = 1min});
    ::testing::internal::CaptureStderr();
    const std::string printed = printed_by([&] {
        EXPECT_FALSE(is_answered(service_handle(bus)));
        EXPECT_FALSE(link.await());
        EXPECT_FALSE(link.pause());
        const rib::rib_service rib(bus);
        EXPECT_FALSE(link.await()); // with no patience left
        link.renew_patience();
        EXPECT_TRUE(is_answered(service_handle(bus)));
        EXPECT_TRUE(link.await());
        EXPECT_TRUE(link.heard_of_start());
        EXPECT_FALSE(link.heard_of_start());
        link.find();
        EXPECT_EQ(qip_now(), 60'000'000U); // in vain; then the first pause ends with the news that the RIB has started
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ribkit: waiting for a RIB at local:rib_link_test, for 60s at most\n");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(qip_refs_held(), 0U);
}

/// Listens where the RIB does, and answers nothing.
class silent_rib {
  public:
    silent_rib() : handle_(bus) { EXPECT_EQ(qip_listen(handle_.number(), &ribkit_rib_address, 64), 0); }

  private:
    service_handle handle_;
};

TEST(rib_link, an_answer_is_waited_for_as_long_as_patience_and_the_wrappers_last) {
    const testing::fault_script script("clock virtual\n");
    const silent_rib rib;
    for (const bool envelopes : {false, true}) {
        const std::chrono::seconds wrapper = envelopes ? 10s : 20s;
        const auto start = qip_now();
        const auto passed = [&] { return std::chrono::microseconds(qip_now() - start); };
        rib_link link(bus, RIB_CLIENT_FSPF, {.envelopes = envelopes, .patience = wrapper + 2s});
        EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
        EXPECT_EQ(passed(), wrapper);
        EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
        EXPECT_EQ(passed(), wrapper + 2s);
        EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
        EXPECT_FALSE(link.await());
        EXPECT_THROW(link.find(), no_answer);
        EXPECT_EQ(passed(), wrapper + 2s); // since all is used up
    }
    EXPECT_EQ(qip_refs_held(), 0U);
}

TEST(rib_link, a_rib_that_is_there_has_a_second_for_an_answer_where_nothing_is_waited_for) {
    const testing::fault_script script("clock virtual\n");
    const silent_rib rib;
    rib_link link(bus, RIB_CLIENT_FSPF, {.patience = no_wait});
    EXPECT_EQ(failure_of(link), "no answer from the RIB: Connection timed out");
    EXPECT_EQ(qip_now(), 1'000'000U);
}

TEST(rib_link, an_answer_within_a_shorter_wait_is_the_same_answer) {
    rib::rib_service rib(bus);
    for (const bool envelopes : {false, true}) {
        const auto answer_in = [&](std::chrono::milliseconds patience) {
            return rib_link(bus, RIB_CLIENT_FSPF, {.envelopes = envelopes, .patience = patience}).ask(1, {});
        };
        EXPECT_EQ(answer_in(1h).size(), wire::route_rsp.size);
        EXPECT_EQ(answer_in(9s), answer_in(1h));
    }
    rib.stop(); // it drops a request after its answer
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
    const rib::rib_service rib(bus);
    EXPECT_EQ(failure_of(link), "no answer from the RIB: bad parameters"); // 2, answered by 3
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(failure_of(link), "no answer from the RIB: bad parameters"); // 4, answered by 5
    EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, 37), "ribkit: the RIB refuses opcode 0x221 ");
    EXPECT_TRUE(link.heard_of_start(no_wait));
    EXPECT_EQ(qip_refs_held(), 0U);
}

} // namespace
} // namespace ribkit::bus

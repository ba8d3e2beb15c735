// URL and environment, as far as no server is needed.
#include "platform/nats/nats_fixture.h"
#include "platform/nats/nats_options.h"

namespace ribkit::platform {

namespace {

TEST(nats_urls, are_taken_apart) {
    nats_place place;
    ASSERT_TRUE(parse_nats_url("nats://localhost", place));
    EXPECT_EQ(place.server, "nats://localhost");
    EXPECT_EQ(place.prefix, "rib");
    EXPECT_EQ(place.queue, "");
    EXPECT_TRUE(place.name.starts_with("anonymous-")) << place.name;
    ASSERT_TRUE(parse_nats_url("nats://me:secret@host:4222/blue-1?queue=ribs", place));
    EXPECT_EQ(place.server, "nats://me:secret@host:4222");
    EXPECT_EQ(place.prefix, "blue-1");
    EXPECT_EQ(place.queue, "ribs");
    EXPECT_EQ(place.name, "me");
    ASSERT_TRUE(parse_nats_url("tls://host/", place));
    EXPECT_EQ(place.prefix, "rib");
    ASSERT_TRUE(parse_nats_url("tls://t0ken@[::1]:4222", place));
    EXPECT_EQ(place.server, "tls://t0ken@[::1]:4222");
    EXPECT_TRUE(parse_nats_url("nats://[::1]", place));
    EXPECT_TRUE(parse_nats_url("nats://host:65535", place));
}

std::string name_in(const std::string &url) {
    nats_place place;
    EXPECT_TRUE(parse_nats_url(url, place)) << url;
    return place.name;
}

TEST(nats_names, are_said_or_the_users) {
    EXPECT_EQ(name_in("nats://h?name=fspf-1_x"), "fspf-1_x");
    EXPECT_EQ(name_in("nats://me:secret@h/blue?queue=ribs&name=fspf"), "fspf");
    EXPECT_EQ(name_in("nats://me:se:cr@et@h?name=fspf&queue=ribs"), "fspf");
    EXPECT_EQ(name_in("nats://me:secret@h"), "me");
    const user_variables from_environment{"env", "x"};
    EXPECT_EQ(name_in("nats://h"), "env");
    EXPECT_EQ(name_in("nats://me:secret@h"), "me");
    EXPECT_EQ(name_in("nats://h?name=fspf"), "fspf");
}

TEST(nats_names, are_made_up_where_nobody_says_one) {
    for (const char *url : {"nats://h", "nats://t0ken@h", "nats://m.e:secret@h", "nats://m%65:secret@h"}) {
        EXPECT_TRUE(name_in(url).starts_with("anonymous-")) << url;
        EXPECT_NE(name_in(url), name_in(url));
    }
    const user_variables odd{"a user", "x"};
    EXPECT_TRUE(name_in("nats://h").starts_with("anonymous-"));
}

TEST(nats_urls, may_be_malformed) {
    nats_place place;
    for (const char *url : {"nats:",
                            "nats://",
                            "nats:///fabric",
                            "nats://:4222",
                            "nats://me:secret@",
                            "nats://me@:4222",
                            "nats://[]:1",
                            "nats://[::1",
                            "nats://h:",
                            "nats://h:0",
                            "nats://h:65536",
                            "nats://h:42x",
                            "nats://h:1:2",
                            "nats://h/a.b",
                            "nats://h/a/b",
                            "nats://h?q=1",
                            "nats://h?queue=",
                            "nats://h?queue=a*",
                            "nats://h?",
                            "nats://h?name=",
                            "nats://h?name=a.b",
                            "nats://h?name=a&name=b",
                            "nats://h?queue=a&",
                            "nats://h?name",
                            "nats://h?name=a&q=1",
                            "nats://h?name=a?queue=b"}) {
        EXPECT_FALSE(parse_nats_url(url, place)) << url;
        EXPECT_EQ(error_of_opening(url), EINVAL) << url;
    }
}

TEST(nats_environment, names_files_that_are_there) {
    for (const char *name : {"RIBKIT_NATS_CREDENTIALS", "RIBKIT_NATS_CA", "RIBKIT_NATS_CERT"}) {
        const environment missing{name, "/no/such/file"};
        EXPECT_EQ(error_of_opening("nats://127.0.0.1:1"), ENOENT) << name;
    }
    const environment certificate{"RIBKIT_NATS_CERT", "/dev/null"};
    const environment key{"RIBKIT_NATS_KEY", "/no/such/file"};
    EXPECT_EQ(error_of_opening("nats://127.0.0.1:1"), ENOENT);
}

TEST(nats_environment, no_key_without_its_certificate) {
    const environment key{"RIBKIT_NATS_KEY", "/dev/null"};
    EXPECT_EQ(error_of_opening("nats://127.0.0.1:1"), EINVAL);
}

TEST(nats_environment, empty_is_not_set) {
    const environment authority{"RIBKIT_NATS_CA", ""};
    const environment key{"RIBKIT_NATS_KEY", ""};
    const nats_server server;
    EXPECT_EQ(error_of_opening(server.url()), 0);
}

} // namespace

} // namespace ribkit::platform

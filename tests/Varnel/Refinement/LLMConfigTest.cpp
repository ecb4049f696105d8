#include "Varnel/Refinement/LLMConfig.h"

#include "support/MemorySettingsStore.h"

#include <gtest/gtest.h>

namespace Varnel {
namespace {

class LLMConfigTest : public ::testing::Test {
protected:
    void set(const SettingKey& key, const char* value) { settings_.set(key, QString::fromUtf8(value)); }

    std::optional<LLMConfig> config() const { return LLMConfig::fromDefaults(settings_); }

    std::string endpoint(const char* baseURL) {
        set(SettingKeys::aiBaseURL, baseURL);
        const auto made = config();
        return made ? made->endpoint("chat/completions").toString(QUrl::FullyEncoded).toStdString() : "none";
    }

    Testing::MemorySettingsStore store_;
    Settings settings_{store_};
};

TEST_F(LLMConfigTest, AFreshUserHasTheLocalServer) {
    ASSERT_TRUE(config());
    EXPECT_EQ(config()->baseURL, QUrl(QStringLiteral("http://localhost:11434/v1")));
    EXPECT_EQ(config()->model, QStringLiteral("qwen3.5:2b"));
    EXPECT_EQ(config()->apiKey, std::nullopt);
    EXPECT_EQ(config()->provider, QStringLiteral("ollama"));
}

TEST_F(LLMConfigTest, EmptyAndBlankValuesReadAsTheDefaults) {
    for (const char* value : {"", "  ", "\t \t"}) {
        set(SettingKeys::aiBaseURL, value);
        set(SettingKeys::aiModel, value);
        set(SettingKeys::aiAPIKey, value);
        ASSERT_TRUE(config());
        EXPECT_EQ(config()->baseURL, QUrl(QStringLiteral("http://localhost:11434/v1")));
        EXPECT_EQ(config()->model, QStringLiteral("qwen3.5:2b"));
        EXPECT_EQ(config()->apiKey, std::nullopt);
    }
    set(SettingKeys::aiProvider, "");
    EXPECT_EQ(config()->provider, QStringLiteral("ollama"));
}

TEST_F(LLMConfigTest, ValuesAreTrimmedOfSpacesAndTabsButTheProvider) {
    set(SettingKeys::aiBaseURL, " \thttp://host/v1\t ");
    set(SettingKeys::aiModel, "\tmistral \t");
    set(SettingKeys::aiAPIKey, " key ");
    set(SettingKeys::aiProvider, " openai ");
    ASSERT_TRUE(config());
    EXPECT_EQ(config()->baseURL, QUrl(QStringLiteral("http://host/v1")));
    EXPECT_EQ(config()->model, QStringLiteral("mistral"));
    EXPECT_EQ(config()->apiKey, QStringLiteral("key"));
    EXPECT_EQ(config()->provider, QStringLiteral(" openai "));
    set(SettingKeys::aiModel, "mistral\n");
    EXPECT_EQ(config()->model, QStringLiteral("mistral\n")) << "line ends stay";
}

TEST_F(LLMConfigTest, TheModelsDefaultIsTheLocalOneForEveryProvider) {
    set(SettingKeys::aiProvider, "openai");
    set(SettingKeys::aiModel, "");
    EXPECT_EQ(config()->model, QStringLiteral("qwen3.5:2b"));
}

TEST_F(LLMConfigTest, WhatIsNoURLGivesNothing) {
    for (const char* text : {"localhost",
                             "localhost:11434/v1",
                             "/v1",
                             "http://",
                             "http:///v1",
                             "http:/v1",
                             "://host/v1",
                             "http//host",
                             "http://ho st/v1",
                             "http://host/v 1",
                             "http://host/\xc3\xa4",
                             "http://host/\"v1\"",
                             "http://host/<v1>",
                             "http://host/v1\\x",
                             "http://host/v^1",
                             "http://host/v`1",
                             "http://host/{v1}",
                             "http://host/v|1",
                             "http://host/[v1]",
                             "http://host/%zz",
                             "http://host:99999/v1",
                             "http://host:port/v1",
                             "http://host\n/v1",
                             "http://host/v1\x7f",
                             "1http://host/v1",
                             "file:///tmp/v1",
                             "mailto:somebody",
                             "?",
                             "#",
                             "%"}) {
        set(SettingKeys::aiBaseURL, text);
        EXPECT_EQ(config().has_value(), false) << text;
    }
}

TEST_F(LLMConfigTest, AnyURLWithAHostWillDo) {
    for (const char* text :
         {"http://host", "https://host:8443/a/b/v1", "http://127.0.0.1:1/v1", "http://[::1]:11434/v1", "HTTP://HOST/v1",
          "http://user:word@host/v1", "http://host/v1?a=b", "ftp://host/v1", "http://host/a%20b/v1",
          "http://host/~me/v1;x=1,2!$&'()*+@:"}) {
        set(SettingKeys::aiBaseURL, text);
        EXPECT_TRUE(config().has_value()) << text;
    }
}

TEST_F(LLMConfigTest, ThePathIsAppendedWithOrWithoutASlash) {
    EXPECT_EQ(endpoint("http://host:1/v1"), "http://host:1/v1/chat/completions");
    EXPECT_EQ(endpoint("http://host:1/v1/"), "http://host:1/v1/chat/completions");
    EXPECT_EQ(endpoint("http://host"), "http://host/chat/completions");
    EXPECT_EQ(endpoint("http://host/"), "http://host/chat/completions");
    EXPECT_EQ(endpoint("http://host/a%2Fb/v%201"), "http://host/a%2Fb/v%201/chat/completions");
    EXPECT_EQ(endpoint("http://host/v1/?key=a/b"), "http://host/v1/chat/completions?key=a/b");
    EXPECT_EQ(endpoint("http://[::1]:1/v1"), "http://[::1]:1/v1/chat/completions");
}

} // namespace
} // namespace Varnel

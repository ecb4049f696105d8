#include "VarnelSpeech/Shared/ModelRegistry.h"
#include "VarnelSpeech/Shared/UrlParts.h"
#include "support/EnvironmentScope.h"
#include "support/LogRecorder.h"

#include "rapidcheck.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace VarnelSpeech {
namespace {

using Level = AppLogger::Level;
using testing::ElementsAre;
using Testing::EnvironmentScope;
using testing::IsEmpty;
using Testing::LogRecorder;

class ModelRegistryTest : public testing::Test {
protected:
    ModelRegistryTest() {
        for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL", "https_proxy", "http_proxy"})
            environment.unset(name);
    }

    ~ModelRegistryTest() override { ModelRegistry::setBaseURL(std::nullopt); }

    EnvironmentScope environment;
};

TEST_F(ModelRegistryTest, UsesThePublicHubOverHttpsWhereNothingIsSet) {
    EXPECT_EQ(ModelRegistry::baseURL(), "https://huggingface.co");
}

TEST_F(ModelRegistryTest, TakesTheExplicitValueThenTheVariablesInTheirOrder) {
    environment.set("MODEL_REGISTRY_URL", "http://second.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "http://second.example");
    environment.set("REGISTRY_URL", "http://first.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "http://first.example");
    ModelRegistry::setBaseURL("http://explicit.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "http://explicit.example");
    ModelRegistry::setBaseURL(std::nullopt);
    EXPECT_EQ(ModelRegistry::baseURL(), "http://first.example");
}

TEST_F(ModelRegistryTest, TakesAnEmptyVariableForAbsent) {
    environment.set("REGISTRY_URL", "");
    environment.set("MODEL_REGISTRY_URL", "http://second.example");
    EXPECT_EQ(ModelRegistry::baseURL(), "http://second.example");
    environment.set("MODEL_REGISTRY_URL", "");
    EXPECT_EQ(ModelRegistry::baseURL(), "https://huggingface.co");
}

TEST_F(ModelRegistryTest, BuildsTheFourAddresses) {
    ModelRegistry::setBaseURL("https://hub.example");
    EXPECT_EQ(ModelRegistry::apiModels("owner/name", "tree/main"),
              "https://hub.example/api/models/owner/name/tree/main");
    EXPECT_EQ(ModelRegistry::apiDatasets("owner/name", "tree/main"),
              "https://hub.example/api/datasets/owner/name/tree/main");
    EXPECT_EQ(ModelRegistry::resolveModel("owner/name", "a/b.json"),
              "https://hub.example/owner/name/resolve/main/a/b.json");
    EXPECT_EQ(ModelRegistry::resolveDataset("owner/name", "a/b.json"),
              "https://hub.example/datasets/owner/name/resolve/main/a/b.json");
}

TEST_F(ModelRegistryTest, TakesABaseWithSlashesAtItsEnd) {
    ModelRegistry::setBaseURL("http://hub.example/mirror//");
    EXPECT_EQ(ModelRegistry::resolveModel("a/b", "c"), "http://hub.example/mirror/a/b/resolve/main/c");
}

TEST_F(ModelRegistryTest, RefusesWhatIsNoWebAddress) {
    for (const char* base : {"hub.example", "ftp://hub.example", "file:///etc", "http://", "http:/hub.example",
                             "http:///hub.example", "not a url", "http://a b/"}) {
        ModelRegistry::setBaseURL(base);
        try {
            ModelRegistry::resolveModel("a/b", "c");
            FAIL() << base;
        } catch (const ModelRegistry::Error& error) {
            EXPECT_EQ(error.error(), ModelRegistry::Error::Case::invalidURL);
            EXPECT_THAT(error.what(), testing::StartsWith("Invalid URL construction: "));
        }
    }
    ModelRegistry::setBaseURL("hub.example");
    try {
        ModelRegistry::apiModels("a/b", "tree/main");
        FAIL();
    } catch (const ModelRegistry::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid URL construction: hub.example/api/models/a/b/tree/main");
    }
}

TEST_F(ModelRegistryTest, TakesTheProxiesOfTheEnvironment) {
    environment.set("https_proxy", "http://proxy.example:3128");
    environment.set("http_proxy", "http://other.example:8080");
    const LogRecorder log;
    const HttpProxies proxies = ModelRegistry::configuredProxies();
    EXPECT_EQ(proxies.https, "http://proxy.example:3128");
    EXPECT_EQ(proxies.http, "http://other.example:8080");
    EXPECT_THAT(log.messages(Level::info), ElementsAre("Configured https proxy: http://proxy.example:3128",
                                                       "Configured http proxy: http://other.example:8080"));
}

TEST_F(ModelRegistryTest, SaysWhichProxyItCannotUse) {
    environment.set("https_proxy", "proxy");
    environment.set("http_proxy", "http://:8080");
    const LogRecorder log;
    const HttpProxies proxies = ModelRegistry::configuredProxies();
    EXPECT_EQ(proxies.https, "");
    EXPECT_EQ(proxies.http, "");
    EXPECT_THAT(log.messages(Level::warning),
                ElementsAre("Invalid https proxy URL: proxy", "Invalid http proxy URL: http://:8080"));
}

TEST_F(ModelRegistryTest, SaysNothingOfProxiesThatAreNotSet) {
    environment.set("http_proxy", "");
    const LogRecorder log;
    EXPECT_EQ(ModelRegistry::configuredProxies().http, "");
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ModelRegistryTest, LogsNoPasswordOfAProxy) {
    environment.set("https_proxy", "http://user:secret@proxy.example:3128");
    const LogRecorder log;
    EXPECT_EQ(ModelRegistry::configuredProxies().https, "http://user:secret@proxy.example:3128");
    EXPECT_THAT(log.messages(Level::info), ElementsAre("Configured https proxy: http://proxy.example:3128"));
}

TEST(EscapedPath, KeepsWhatAPathAllows) {
    const std::string allowed = "abcXYZ019-._~!$&'()*+,:=@/";
    EXPECT_EQ(ModelRegistry::escapedPath(allowed), allowed);
    EXPECT_EQ(ModelRegistry::escapedPath("a b%c?d#e;f[g]\"<ü>"), "a%20b%25c%3Fd%23e%3Bf%5Bg%5D%22%3C%C3%BC%3E");
}

TEST(EscapedPath, GivesAPathThatAnyAddressTakes) {
    EXPECT_TRUE(rc::check([](const std::vector<std::uint8_t>& bytes) {
        const std::string path(bytes.begin(), bytes.end());
        const std::string escaped = ModelRegistry::escapedPath(path);
        RC_ASSERT(parseUrl("http://hub.example/x" + escaped).has_value());
        // Undoing the escapes gives the path back.
        std::string decoded;
        for (std::size_t index = 0; index < escaped.size(); ++index) {
            if (escaped[index] != '%') {
                decoded += escaped[index];
                continue;
            }
            decoded += static_cast<char>(std::stoi(escaped.substr(index + 1, 2), nullptr, 16));
            index += 2;
        }
        RC_ASSERT(decoded == path);
    }));
}

TEST(DisplayUrl, LeavesOutWhatIsSecret) {
    EXPECT_EQ(displayUrl("https://user:key@host.example:1/a?sig=secret#x"), "https://host.example:1/a");
    EXPECT_EQ(displayUrl("https://host.example/a@b"), "https://host.example/a@b");
    EXPECT_EQ(displayUrl("plain"), "plain");
    EXPECT_EQ(displayUrl("http://u@h"), "http://h");
}

} // namespace
} // namespace VarnelSpeech

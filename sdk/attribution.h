#pragma once
// The attribution service, as a local stand-in: one instance per API key, each connecting (one
// session per connect) and opting in or out. The key stays in memory; it is never logged or
// recorded (instances are named by number). A real binding would replace these classes behind
// the same calls.
#include <memory>
#include <string>
#include <vector>

#include "sdk/stand_in.h"

namespace sdk {

class Attribution;

class AttributionInstance {
public:
    /// Opens a session; while opted out nothing is sent.
    void connect();
    void optIn();
    void optOut();
    bool optedOut() const { return optedOut_; }
    int connects() const { return connects_; }
    /// Sessions actually sent (connects while opted in).
    int sessionsSent() const { return sent_; }
    /// Whether the key has the service's form (32 upper-case letters and digits).
    bool keyWellFormed() const { return wellFormed_; }

private:
    friend class Attribution;
    AttributionInstance(Attribution& service, std::string apiKey, int number);
    Attribution& service_;
    std::string apiKey_;
    int number_;
    bool wellFormed_;
    bool optedOut_ = false;
    int connects_ = 0;
    int sent_ = 0;
};

class Attribution : public StandIn {
public:
    static constexpr std::size_t kApiKeyLength = 32;

    explicit Attribution(engine::World& world);
    ~Attribution() override;

    /// The instance for API_KEY, made on first use; the same key always gives the same one.
    AttributionInstance& instance(const std::string& apiKey);
    std::size_t instanceCount() const { return instances_.size(); }

private:
    friend class AttributionInstance;
    void recordInstance(const AttributionInstance& i, const std::string& call, const std::string& detail = "");
    std::vector<std::unique_ptr<AttributionInstance>> instances_;
};

}  // namespace sdk

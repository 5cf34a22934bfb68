/*
 * Hands out one attribution instance per API key and keeps a record of what is called on each. An
 * instance counts its connects and sent sessions itself, then reports through its service, with
 * recordInstance for the call and setState for the current values. The state names start with
 * "instance" and the instance's number, so several keys stay apart.
 */
#include "sdk/attribution.h"

#include <cctype>

#include "engine/core/world.h"

namespace sdk {

namespace {
// The cast matters because isdigit is undefined for negative char values, which bytes outside
// ASCII can have.
bool upperOrDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z'); }
}  // namespace

Attribution::Attribution(engine::World& world) : StandIn(world, "attribution", "attribution") {}

Attribution::~Attribution() = default;

AttributionInstance& Attribution::instance(const std::string& apiKey) {
    // A known key returns its existing instance, with counts and opt-out intact, and records
    // nothing new.
    for (auto& i : instances_)
        if (i->apiKey_ == apiKey) return *i;
    const int number = static_cast<int>(instances_.size()) + 1;
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    instances_.push_back(std::unique_ptr<AttributionInstance>(new AttributionInstance(*this, apiKey, number)));
    AttributionInstance& made = *instances_.back();
    // A malformed key is noted but still gets a working instance.
    recordInstance(made, "instance", made.wellFormed_ ? "" : "(the API key is not 32 upper-case letters and digits)");
    const std::string prefix = "instance" + std::to_string(number) + ".";
    setState(prefix + "key_well_formed", made.wellFormed_);
    setState(prefix + "opted_out", false);
    setState(prefix + "connects", 0);
    setState(prefix + "sessions_sent", 0);
    return made;
}

void Attribution::recordInstance(const AttributionInstance& i, const std::string& call, const std::string& detail) {
    // Gives "#2" alone, or "#2 (opted out: nothing sent)" with a detail.
    record(call, "#" + std::to_string(i.number_) + (detail.empty() ? "" : " " + detail));
}

// The form check reads the member apiKey_, since the parameter has been moved from by then;
// apiKey_ must therefore stay declared before wellFormed_.
AttributionInstance::AttributionInstance(Attribution& service, std::string apiKey, int number)
    : service_(service),
      apiKey_(std::move(apiKey)),
      number_(number),
      wellFormed_(keyHasForm(apiKey_, Attribution::kApiKeyLength, upperOrDigit)) {}

// Every call counts as a connect, but only those made while opted in count as sent: three
// connects, one of them opted out, give 3 and 2.
void AttributionInstance::connect() {
    ++connects_;
    if (!optedOut_) ++sent_;
    service_.recordInstance(*this, "connect", optedOut_ ? "(opted out: nothing sent)" : "");
    const std::string prefix = "instance" + std::to_string(number_) + ".";
    service_.setState(prefix + "connects", connects_);
    service_.setState(prefix + "sessions_sent", sent_);
}

// Affects later connects only; those made while opted out are not sent afterwards.
void AttributionInstance::optIn() {
    optedOut_ = false;
    service_.recordInstance(*this, "optIn");
    service_.setState("instance" + std::to_string(number_) + ".opted_out", false);
}

void AttributionInstance::optOut() {
    optedOut_ = true;
    service_.recordInstance(*this, "optOut");
    service_.setState("instance" + std::to_string(number_) + ".opted_out", true);
}

}  // namespace sdk

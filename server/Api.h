#pragma once

#include "server/CityStore.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/WebRoot.h"

#include <functional>

namespace server {

// Bounds of the answers themselves, beside those of the HTTP layer.
struct ApiLimits {
    std::size_t queryValue = 1024;  // bytes of one decoded query value (400 beyond)
    std::size_t findDefault = 10;   // matches a find gives without ?limit=
    std::size_t findMax = 1000;     // the largest ?limit= of a find
    std::size_t tripChanges = 1000; // trips with a change in one trip answer
};

// The program's answers: the JSON API over the loaded cities, /healthz, /metrics and the web
// page. A pure function of the request and the cities of one snapshot: nothing is kept from
// one request to the next, so servers behind a load balancer need not share anything.
class Api {
public:
    using GaugeSource = std::function<ServerGauges()>;

    Api(const CityStore& cities, const WebRoot& web, Metrics& metrics, GaugeSource gauges,
        ApiLimits limits = {});

    Reply Handle(const Request& request) const;

private:
    const CityStore& m_cities;
    const WebRoot& m_web;
    Metrics& m_metrics;
    GaugeSource m_gauges;
    ApiLimits m_limits;
};

} // namespace server

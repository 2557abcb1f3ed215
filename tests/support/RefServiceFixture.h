#pragma once
// The reference online service started in-process on a free loopback port, with every service
// address of the terminal pointed at it for the fixture's lifetime.
#include "RefService.h"
#include "sync/Requests.h"
#include "sync/ServiceAddresses.h"

namespace tolka::test {

class RefServiceFixture {
public:
    explicit RefServiceFixture(refservice::RefService::Options options = {});
    ~RefServiceFixture();
    RefServiceFixture(const RefServiceFixture&) = delete;
    RefServiceFixture& operator=(const RefServiceFixture&) = delete;

    refservice::RefService& service() { return service_; }
    refservice::RefService* operator->() { return &service_; }
    QString baseUrl() const { return service_.baseUrl(); }

    // Stores the demo account in the Settings row (the password in its stored form) as a
    // completed login would, with a live session; returns the session cookie.
    QString storeDemoAccount(bool withSession = true);

    // Shortens the transport's time-outs so a test of a silent service ends quickly.
    static void ShortTimeouts(int responseMs = 400);

private:
    refservice::RefService service_;
    ServiceAddresses previous_;
    TransportTimeouts previousTimeouts_;
};

}  // namespace tolka::test

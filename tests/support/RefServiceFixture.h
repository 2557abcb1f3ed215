#pragma once
// The reference online service started in-process on a free loopback port, and the services
// context a test hands to account and sync: its addresses, the program's settings cache and the
// silent re-login, as the program makes its own. The program-wide addresses stay as they are:
// a test hands services() (or its addresses) to what it checks.
#include "RefService.h"
#include "account/Login.h"
#include "sync/Requests.h"
#include "sync/ServiceContext.h"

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

    // Hand this (or a copy) to what talks to the service; changes reach later copies only.
    sync::ServiceContext& services() { return services_; }
    // The account context around services(), with no login window.
    AccountContext account() const {
        AccountContext a;
        a.services = services_;
        return a;
    }

    // Stores the demo account in the Settings row (the password in its stored form) as a
    // completed login would, with a live session; returns the session cookie.
    QString storeDemoAccount(bool withSession = true);

    // Waits until the service holds `count` requests by a Hold fault (false after `ms`), so a
    // test acts while a request is surely under way, then lets it go with releaseHeld().
    bool waitHeld(int count = 1, int ms = 60000);

    // Shortens the time-outs of services() so a test of a silent service ends quickly.
    void ShortTimeouts(int responseMs = 400);

private:
    refservice::RefService service_;
    sync::ServiceContext services_;
};

}  // namespace tolka::test

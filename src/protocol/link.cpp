/*
 * Builds a link on a borrowed driver and clock, or on an owned driver.
 */
#include "protocol/link.h"

Link::Link(platform::SerialDriver& driver, platform::Clock& clock, std::string errorLogPath)
    : port_(driver, clock), errors_(std::move(errorLogPath)) {}

// Works because ownedDriver_ is declared, so initialized, before port_.
Link::Link(std::unique_ptr<platform::SerialDriver> driver, std::string errorLogPath)
    : ownedDriver_(std::move(driver)),
      port_(*ownedDriver_, systemClock_),
      errors_(std::move(errorLogPath)) {}

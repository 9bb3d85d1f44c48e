/*
 * Holds the one link table, built empty on first use.
 */
#include "app/links.h"

AppLinks& appLinks() {
    static AppLinks links;
    return links;
}

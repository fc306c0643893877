#pragma once
// The information addresses the window opens: the maker's pages and contact
// e-mail, and the tax agency's information page. The hosts are reserved
// example names until the real ones are supplied; change them here only.

namespace kwz::app {

inline constexpr char kMakerHost[] = "www.example.com";
inline constexpr char kMakerEmail[] = "kwz@example.com";
inline constexpr char kTaxAgencyHost[] = "sede.example.org";

// The maker's home page, and what its hint and label show (no query).
inline constexpr char kHomePageAddress[] = "http://www.example.com/?s=kwz";
inline constexpr char kHomePageShown[] = "http://www.example.com/";
// The maker's product page, and what the logo's hint shows (no query).
inline constexpr char kProductPageAddress[] = "http://www.example.com/zentravacyp.php?s=kwz";
inline constexpr char kProductPageShown[] = "http://www.example.com/zentravacyp.php";
inline constexpr char kContactMailto[] = "mailto:kwz@example.com";
// The tax agency's information page.
inline constexpr char kTaxAgencyInfoAddress[] = "https://sede.example.org/facturai.html";

}  // namespace kwz::app

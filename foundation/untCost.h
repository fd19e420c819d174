#pragma once
// The cost engine: prices a call from its dial-up entry, start and finish under the charge
// bands (CostingEntries) and further details (FurtherDetailEntries) as they stand.
//
// Money is in the user's currency, unrounded; date-times count days since 30 December 1899.
// A call is charged for every started second, each at the rate in force at its end, after
// the free minutes of the band in force at its start; then the minimum charge, the discount,
// the connection charge and the maximum charge apply.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct typCostResult {
    double Cost_Including_Discount = 0.0;
    double Cost_Excluding_Discount = 0.0;
    // The charged amount is below the minimum charge, so the minimum charge governs.
    bool Minimum_Charge_Applied = false;
    // At least one second has been charged at a band rate.
    bool Per_Second_Charged = false;
    // The maximum charge caps the cost.
    bool Maximum_Charge_Applied = false;
};

// The eight texts a further detail's Option may hold.
inline constexpr std::string_view OptionMinimumCharge = "Minimum Charge";
inline constexpr std::string_view OptionConnectionCharge = "Connection Charge";
inline constexpr std::string_view OptionMaximumCharge = "Maximum Charge";
inline constexpr std::string_view OptionDiscountPercent = "Discount (%)";
inline constexpr std::string_view OptionHandshakingAdjustment = "Handshaking Adjustment (seconds)";
inline constexpr std::string_view OptionDiscountOnMinimumCharge = "Apply Discount Percent To Minimum Charge";
inline constexpr std::string_view OptionDiscountOnMaximumCharge = "Apply Discount Percent To Maximum Charge";
inline constexpr std::string_view OptionDiscountOnConnectionCharge =
    "Apply Discount Percent To Connection Charge";
inline constexpr std::array<std::string_view, 8> FurtherDetailOptions = {
    OptionMinimumCharge,           OptionConnectionCharge,          OptionMaximumCharge,
    OptionDiscountPercent,         OptionHandshakingAdjustment,     OptionDiscountOnMinimumCharge,
    OptionDiscountOnMaximumCharge, OptionDiscountOnConnectionCharge};

// The charge per minute of the band in force for Name at When, divided by 60.0; 0 when no
// band is in force. The first band in table order that is in force (Name or "Default", the
// weekday, the time of day with both bounds inclusive) with a non-zero charge wins.
double GetChargePerSecond(const std::string& Name, double When);
// The free minutes of the band in force for Name at When, found the same way; 0 when none.
std::int32_t GetFreeMinutes(const std::string& Name, double When);

// The further details of Name: the first entry in table order for Name or "Default" with the
// option's text. A number that does not read counts as found and gives 0.
double GetMinimumCharge(const std::string& Name);
double GetConnectionCharge(const std::string& Name);
double GetMaximumCharge(const std::string& Name); // 0: no maximum
double GetDiscountPercent(const std::string& Name);
double GetHandshakingAdjustment(const std::string& Name); // seconds
bool IsDiscountOnMinimumCharge(const std::string& Name);  // Value "Yes"
bool IsDiscountOnMaximumCharge(const std::string& Name);
bool IsDiscountOnConnectionCharge(const std::string& Name);

// Fills R with the cost of a call of Name from Start to Finish. When the free minutes end
// exactly at Finish, Minimum_Charge_Applied and Per_Second_Charged keep what R held.
//
// The running call is priced from its start many times a minute, so the engine keeps what it
// worked out for a few recent calls and goes on from there when the name, the start and the
// charge bands are unchanged; the figures are the same, bit for bit, as a walk from the start.
void CalculateCost(const std::string& Name, typCostResult& R, double Start, double Finish);
// The same figures by the plain walk from the start, one band lookup per second, nothing kept.
void CalculateCostPlain(const std::string& Name, typCostResult& R, double Start, double Finish);
// Forgets what CalculateCost kept (it also forgets by itself whenever the bands change).
void ResetCostEngine();

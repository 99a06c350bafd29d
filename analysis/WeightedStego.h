// Weighted-stego analysis: the share of a channel's values whose lowest bit was replaced, from how far
// each value lies from its neighbours' prediction towards its low-bit twin (Fridrich, Goljan 2004), with
// the predictor, moderated weights and bias correction of Ker and Böhme (2008). The prediction also takes
// the prediction error of another channel at the same place: the colours of a photo share their texture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace WeightedStego {

// A row of one channel with the rows above and below it.
struct WsRows {
    const std::uint8_t* Above;
    const std::uint8_t* Row;
    const std::uint8_t* Below;
};

// How a row's sums are worked out; both give the same sums to the last bit. Tests compare them.
enum class WsWay { OneByOne, Avx2 };

// One row's sums, as a row adds them: rows summed apart are added in the order of the rows, which keeps every
// estimate the same to the last bit.
struct WsRowSums {
    float Weight = 0, Residual = 0, Pattern = 0;
};

// Fed the inner rows of one channel, each with the same rows of the channel that guides its prediction.
class WsSums {
public:
    void AddRow(const WsRows& channel, const WsRows& guide, std::int32_t width, WsWay way = WsWay::Avx2) {
        Add(SumRow(channel, guide, width, way));
    }
    static WsRowSums SumRow(const WsRows& channel, const WsRows& guide, std::int32_t width, WsWay way = WsWay::Avx2);
    // The sums of a row of all three channels, channel c guided by channel guides[c]: the same as SumRow of each,
    // with what a channel gives as its own and as a guide worked out once.
    static std::array<WsRowSums, 3> SumRows(const std::array<WsRows, 3>& channels, const std::array<int, 3>& guides,
                                            std::int32_t width, WsWay way = WsWay::Avx2);
    void Add(const WsRowSums& row) {
        FWeight += row.Weight;
        FResidual += row.Residual;
        FPattern += row.Pattern;
    }
    // For a grey picture stored as colour, whose channels differ only in their low bits: a guide's prediction
    // error would cancel this channel's own, but the other two channels' values at the same place predict it
    // better than any neighbours. Not to be mixed with AddRow on one WsSums.
    void AddGreyRow(const WsRows& channel, const std::uint8_t* otherRow, const std::uint8_t* secondOtherRow,
                    std::int32_t width, WsWay way = WsWay::Avx2);
    // Another grey picture's rows, as if fed to this one: their sums are whole multiples of 1/2, so exact in any
    // order.
    void AddGrey(const WsSums& other);
    // Unclamped; values a little outside 0..1 mean "none" or "all".
    double EstimateRate() const;
    // How much the values fed weigh together: the estimate's precision grows with it.
    double Weight() const { return FWeight; }

private:
    double FWeight = 0;   // sum of the weights
    double FResidual = 0; // sum of w * (s - flipped s) * (s - prediction)
    double FPattern = 0;  // sum of w * (s - flipped s) * prediction of the same for the neighbours
    // For grey pictures: the sums per stripe of kGreyStripe columns.
    static constexpr std::int32_t kGreyStripe = 16;
    struct Stripe {
        double Weight = 0, Residual = 0;
    };
    std::vector<Stripe> FStripes;
    bool FGrey = false;
};

} // namespace WeightedStego

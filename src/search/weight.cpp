// The built-in weight vector. Each entry is a weight before derivation: most are
// multiplied by 1600 (a pawn's opening material in 1/16 centipawn) and rounded, the
// pawn-class scales by 1024, the slopes and piece-square factors are used as they are.
//
// F marks the fixed entries that set the scale of the evaluation; T marks the starting
// values a tuner may change. A tuner rewrites the lines between the two markers below
// and nothing else; the number of lines and their order never change.
#include "search/weight.hpp"

#include <iterator>

namespace kovalt {

namespace {

struct Weight {
    double value;
    bool fixed;
};

constexpr bool F = true;   // fixed
constexpr bool T = false;  // tunable

constexpr Weight table[] = {
    // >>> BEGIN WEIGHT TABLE >>>
    // --- opening half ---
    {1.0, F},  // 0 material pawn
    {4.083125, F},  // 1 material knight
    {4.1, F},  // 2 material bishop
    {5.41, F},  // 3 material rook
    {12.488125, F},  // 4 material queen
    {0.38375, F},  // 5 bishopPair
    {-0.67375, F},  // 6 pieceAdvantage
    {0.001875, F},  // 7 pawnPush[0]
    {-0.045, T},  // 8 pawn V1
    {0.0875, F},  // 9 knight V1
    {0.05875, T},  // 10 bishop V1
    {0.05375, T},  // 11 rook V1
    {0.045, T},  // 12 queen V1
    {-0.010625, F},  // 13 king V1
    {0.036875, F},  // 14 pawnPush[1]
    {0.0375, T},  // 15 pawn V2
    {0.090625, F},  // 16 knight V2
    {0.091875, T},  // 17 bishop V2
    {0.1075, T},  // 18 rook V2
    {0.07875, T},  // 19 queen V2
    {0.038125, F},  // 20 king V2
    {-0.06875, F},  // 21 pawnPush[2]
    {0.23875, T},  // 22 pawn V3
    {0.321875, F},  // 23 knight V3
    {0.32, T},  // 24 bishop V3
    {0.3925, T},  // 25 rook V3
    {0.2675, T},  // 26 queen V3
    {0.831875, F},  // 27 king V3
    {-0.04125, F},  // 28 pawnPush[3]
    {0.35625, T},  // 29 pawn V4
    {0.015, F},  // 30 knight V4
    {0.11875, T},  // 31 bishop V4
    {0.165, T},  // 32 rook V4
    {0.0425, T},  // 33 queen V4
    {0.0375, F},  // 34 king V4
    {-0.00875, F},  // 35 pawnPush[4]
    {-0.0525, T},  // 36 pawn V5
    {0.071875, F},  // 37 knight V5
    {0.0925, T},  // 38 bishop V5
    {0.1875, T},  // 39 rook V5
    {0.105, T},  // 40 queen V5
    {0.021875, F},  // 41 king V5
    {-0.09625, F},  // 42 pawnPush[5]
    {0.1025, T},  // 43 pawn V6
    {0.08875, F},  // 44 knight V6
    {0.16125, T},  // 45 bishop V6
    {0.22375, T},  // 46 rook V6
    {0.06125, T},  // 47 queen V6
    {0.37375, F},  // 48 king V6
    {-0.0406, F},  // 49 V9 slope (raw)
    {0.17125, F},  // 50 V9 intercept
    {-0.1554, F},  // 51 V10 slope (raw)
    {0.26875, F},  // 52 V10 intercept
    {0.0117, F},  // 53 V11 slope (raw)
    {-0.08875, F},  // 54 V11 intercept
    {-0.0425, T},  // 55 pawn V7
    {0.020625, F},  // 56 knight V7
    {0.175, T},  // 57 bishop V7
    {0.1325, T},  // 58 rook V7
    {0.0725, T},  // 59 queen V7
    {0.089375, F},  // 60 king V7
    {0.11625, T},  // 61 pawn V8
    {0.405625, F},  // 62 knight V8
    {0.335, T},  // 63 bishop V8
    {0.2825, T},  // 64 rook V8
    {0.37875, T},  // 65 queen V8
    {-0.005, T},  // 66 pawn V0
    {-0.054375, F},  // 67 knight V0
    {-0.115, T},  // 68 bishop V0
    {0.0125, T},  // 69 rook V0
    {-0.02125, T},  // 70 queen V0
    {0.486875, F},  // 71 shelter
    {0.520625, F},  // 72 storm
    {0.0652, F},  // 73 piece-square factor (raw): pawn d4 e4, kept
    {2.6491, F},  // 74 piece-square factor (raw): pawn b8-g8, kept
    {1.0237, F},  // 75 piece-square factor (raw): knight c6-f6
    {0.0948, F},  // 76 piece-square factor (raw): bishop c3 f3 c6 f6
    {0.939, F},  // 77 piece-square factor (raw): rook b7-g7
    {-0.2009, F},  // 78 piece-square factor (raw): rook ranks 4 and 5
    {-0.1531, F},  // 79 piece-square factor (raw): queen d4 e4 d5 e5
    {0.3669, F},  // 80 piece-square factor (raw): king b1 g1
    {-0.176875, F},  // 81 development: pawn d2 e2
    {-0.138125, F},  // 82 development: knight b1 g1
    {-0.109375, F},  // 83 development: bishop c1 f1
    {-0.0875, F},  // 84 development: rook a1 h1
    {-0.014375, F},  // 85 development: queen d1
    {0.073125, F},  // 86 development: king e1
    {-0.11, T},  // 87 bonus class 1 (opposed isolated)
    {0.10875, T},  // 88 bonus class 2 (opposed backward)
    {0.0875, T},  // 89 bonus class 3 (opposed protected)
    {-0.0175, T},  // 90 bonus class 4 (half-open plain)
    {-0.3125, T},  // 91 bonus class 5 (half-open isolated)
    {-0.115, T},  // 92 bonus class 6 (half-open backward)
    {0.21, T},  // 93 bonus class 7 (half-open protected)
    {-0.1925, F},  // 94 bonus class 8 (passed plain)
    {-0.67375, F},  // 95 bonus class 9 (passed isolated)
    {-0.441875, F},  // 96 bonus class 10 (passed backward)
    {-0.103125, F},  // 97 bonus class 11 (passed protected)
    {-0.11375, T},  // 98 bonus class 12 (opposed plain doubled)
    {-0.2575, T},  // 99 bonus class 13 (opposed isolated doubled)
    {-0.225, T},  // 100 bonus class 14 (opposed backward doubled)
    {-0.09, T},  // 101 bonus class 15 (opposed protected doubled)
    {-0.07125, T},  // 102 bonus class 16 (half-open plain doubled)
    {-0.21, T},  // 103 bonus class 17 (half-open isolated doubled)
    {-0.11625, T},  // 104 bonus class 18 (half-open backward doubled)
    {-0.0475, T},  // 105 bonus class 19 (half-open protected doubled)
    {-0.29125, T},  // 106 bonus class 20 (passed plain doubled)
    {-0.75, T},  // 107 bonus class 21 (passed isolated doubled)
    {-0.55125, T},  // 108 bonus class 22 (passed backward doubled)
    {-0.2275, T},  // 109 bonus class 23 (passed protected doubled)
    {0.15234375, T},  // 110 scale class 1 (opposed isolated) (x1024)
    {0.08984375, T},  // 111 scale class 2 (opposed backward) (x1024)
    {-0.0625, T},  // 112 scale class 3 (opposed protected) (x1024)
    {0.08203125, T},  // 113 scale class 4 (half-open plain) (x1024)
    {-0.076171875, T},  // 114 scale class 5 (half-open isolated) (x1024)
    {0.095703125, T},  // 115 scale class 6 (half-open backward) (x1024)
    {0.240234375, T},  // 116 scale class 7 (half-open protected) (x1024)
    {-0.0546875, F},  // 117 scale class 8 (passed plain) (x1024)
    {1.3974609375, F},  // 118 scale class 9 (passed isolated) (x1024)
    {1.2021484375, F},  // 119 scale class 10 (passed backward) (x1024)
    {1.14453125, F},  // 120 scale class 11 (passed protected) (x1024)
    {-0.08203125, T},  // 121 scale class 12 (opposed plain doubled) (x1024)
    {-0.130859375, T},  // 122 scale class 13 (opposed isolated doubled) (x1024)
    {-0.068359375, T},  // 123 scale class 14 (opposed backward doubled) (x1024)
    {-0.064453125, T},  // 124 scale class 15 (opposed protected doubled) (x1024)
    {0.0, T},  // 125 scale class 16 (half-open plain doubled) (x1024)
    {-0.033203125, T},  // 126 scale class 17 (half-open isolated doubled) (x1024)
    {-0.017578125, T},  // 127 scale class 18 (half-open backward doubled) (x1024)
    {0.033203125, T},  // 128 scale class 19 (half-open protected doubled) (x1024)
    {-0.0546875, T},  // 129 scale class 20 (passed plain doubled) (x1024)
    {0.9765625, T},  // 130 scale class 21 (passed isolated doubled) (x1024)
    {0.86328125, T},  // 131 scale class 22 (passed backward doubled) (x1024)
    {0.765625, T},  // 132 scale class 23 (passed protected doubled) (x1024)
    {-0.0675, F},  // 133 bishopOwnPawns
    {-0.065, F},  // 134 bishopEnemyPawns
    {0.0525, F},  // 135 bishopOwnPromotion
    {0.060625, F},  // 136 bishopEnemyPromotion
    {0.165625, F},  // 137 rookOpenFile
    {0.120625, F},  // 138 rookHalfOpenFile
    {-0.09, F},  // 139 rookOwnPawnAhead
    {-0.035, F},  // 140 rookEnemyPawnAhead
    {0.170625, F},  // 141 tempo
    // --- endgame half ---
    {1.48375, F},  // 142 material pawn
    {3.99625, F},  // 143 material knight
    {4.08625, F},  // 144 material bishop
    {7.658125, F},  // 145 material rook
    {13.293125, F},  // 146 material queen
    {0.735625, F},  // 147 bishopPair
    {0.255625, F},  // 148 pieceAdvantage
    {0.241875, F},  // 149 pawnPush[0]
    {-0.11125, T},  // 150 pawn V1
    {0.05625, F},  // 151 knight V1
    {0.09, T},  // 152 bishop V1
    {0.04875, T},  // 153 rook V1
    {0.12375, T},  // 154 queen V1
    {0.10375, F},  // 155 king V1
    {0.174375, F},  // 156 pawnPush[1]
    {-0.045, T},  // 157 pawn V2
    {0.06, F},  // 158 knight V2
    {0.113125, T},  // 159 bishop V2
    {0.0625, T},  // 160 rook V2
    {0.1175, T},  // 161 queen V2
    {0.171875, F},  // 162 king V2
    {-0.108125, F},  // 163 pawnPush[2]
    {0.29125, T},  // 164 pawn V3
    {0.435, F},  // 165 knight V3
    {0.38625, T},  // 166 bishop V3
    {0.5475, T},  // 167 rook V3
    {0.3525, T},  // 168 queen V3
    {0.51375, F},  // 169 king V3
    {0.038125, F},  // 170 pawnPush[3]
    {0.3475, T},  // 171 pawn V4
    {0.38, F},  // 172 knight V4
    {0.34, T},  // 173 bishop V4
    {0.28125, T},  // 174 rook V4
    {0.3275, T},  // 175 queen V4
    {0.721875, F},  // 176 king V4
    {0.246875, F},  // 177 pawnPush[4]
    {-0.01875, T},  // 178 pawn V5
    {0.07375, F},  // 179 knight V5
    {0.08875, T},  // 180 bishop V5
    {0.11625, T},  // 181 rook V5
    {0.1975, T},  // 182 queen V5
    {0.085625, F},  // 183 king V5
    {0.390625, F},  // 184 pawnPush[5]
    {0.18, T},  // 185 pawn V6
    {0.081875, F},  // 186 knight V6
    {0.065, T},  // 187 bishop V6
    {0.0725, T},  // 188 rook V6
    {0.0375, T},  // 189 queen V6
    {0.249375, F},  // 190 king V6
    {-0.0149, F},  // 191 V9 slope (raw)
    {0.29375, F},  // 192 V9 intercept
    {-0.3605, F},  // 193 V10 slope (raw)
    {0.091875, F},  // 194 V10 intercept
    {-0.0516, F},  // 195 V11 slope (raw)
    {-0.0525, F},  // 196 V11 intercept
    {-0.03375, T},  // 197 pawn V7
    {0.0475, F},  // 198 knight V7
    {-0.1225, T},  // 199 bishop V7
    {-0.01125, T},  // 200 rook V7
    {-0.025, T},  // 201 queen V7
    {-0.090625, F},  // 202 king V7
    {-0.08875, T},  // 203 pawn V8
    {-0.00875, F},  // 204 knight V8
    {-0.04625, T},  // 205 bishop V8
    {-0.045, T},  // 206 rook V8
    {0.21, T},  // 207 queen V8
    {0.08125, T},  // 208 pawn V0
    {0.135625, F},  // 209 knight V0
    {0.14375, T},  // 210 bishop V0
    {0.0175, T},  // 211 rook V0
    {0.04375, T},  // 212 queen V0
    {-0.04375, F},  // 213 shelter
    {0.561875, F},  // 214 storm
    {0.258125, F},  // 215 kingToPawns
    {3.1411, F},  // 216 piece-square factor (raw): pawn b8-g8, kept
    {0.8667, F},  // 217 piece-square factor (raw): knight d4 e4 d5 e5
    {0.297, F},  // 218 piece-square factor (raw): bishop c3 f3 c6 f6
    {0.3167, F},  // 219 piece-square factor (raw): queen d4 e4 d5 e5
    {0.4808, F},  // 220 piece-square factor (raw): king d4 e4 d5 e5
    {0.01, T},  // 221 bonus class 1 (opposed isolated)
    {-0.05, T},  // 222 bonus class 2 (opposed backward)
    {0.01, T},  // 223 bonus class 3 (opposed protected)
    {-0.0225, T},  // 224 bonus class 4 (half-open plain)
    {-0.2975, T},  // 225 bonus class 5 (half-open isolated)
    {-0.1525, T},  // 226 bonus class 6 (half-open backward)
    {0.0275, T},  // 227 bonus class 7 (half-open protected)
    {0.6625, F},  // 228 bonus class 8 (passed plain)
    {0.300625, F},  // 229 bonus class 9 (passed isolated)
    {0.3075, F},  // 230 bonus class 10 (passed backward)
    {0.156875, F},  // 231 bonus class 11 (passed protected)
    {-0.17625, T},  // 232 bonus class 12 (opposed plain doubled)
    {-0.22125, T},  // 233 bonus class 13 (opposed isolated doubled)
    {-0.2975, T},  // 234 bonus class 14 (opposed backward doubled)
    {-0.19375, T},  // 235 bonus class 15 (opposed protected doubled)
    {-0.125, T},  // 236 bonus class 16 (half-open plain doubled)
    {-0.2825, T},  // 237 bonus class 17 (half-open isolated doubled)
    {-0.2175, T},  // 238 bonus class 18 (half-open backward doubled)
    {-0.1025, T},  // 239 bonus class 19 (half-open protected doubled)
    {0.4375, T},  // 240 bonus class 20 (passed plain doubled)
    {0.03625, T},  // 241 bonus class 21 (passed isolated doubled)
    {0.15625, T},  // 242 bonus class 22 (passed backward doubled)
    {0.0325, T},  // 243 bonus class 23 (passed protected doubled)
    {0.02734375, T},  // 244 scale class 1 (opposed isolated) (x1024)
    {-0.00390625, T},  // 245 scale class 2 (opposed backward) (x1024)
    {0.001953125, T},  // 246 scale class 3 (opposed protected) (x1024)
    {0.146484375, T},  // 247 scale class 4 (half-open plain) (x1024)
    {0.01953125, T},  // 248 scale class 5 (half-open isolated) (x1024)
    {0.09765625, T},  // 249 scale class 6 (half-open backward) (x1024)
    {0.259765625, T},  // 250 scale class 7 (half-open protected) (x1024)
    {0.35546875, F},  // 251 scale class 8 (passed plain) (x1024)
    {0.48046875, F},  // 252 scale class 9 (passed isolated) (x1024)
    {1.9482421875, F},  // 253 scale class 10 (passed backward) (x1024)
    {0.828125, F},  // 254 scale class 11 (passed protected) (x1024)
    {-0.146484375, T},  // 255 scale class 12 (opposed plain doubled) (x1024)
    {-0.1953125, T},  // 256 scale class 13 (opposed isolated doubled) (x1024)
    {-0.1953125, T},  // 257 scale class 14 (opposed backward doubled) (x1024)
    {-0.11328125, T},  // 258 scale class 15 (opposed protected doubled) (x1024)
    {0.0, T},  // 259 scale class 16 (half-open plain doubled) (x1024)
    {-0.017578125, T},  // 260 scale class 17 (half-open isolated doubled) (x1024)
    {-0.048828125, T},  // 261 scale class 18 (half-open backward doubled) (x1024)
    {0.09765625, T},  // 262 scale class 19 (half-open protected doubled) (x1024)
    {0.244140625, T},  // 263 scale class 20 (passed plain doubled) (x1024)
    {0.27734375, T},  // 264 scale class 21 (passed isolated doubled) (x1024)
    {1.171875, T},  // 265 scale class 22 (passed backward doubled) (x1024)
    {0.5859375, T},  // 266 scale class 23 (passed protected doubled) (x1024)
    {-0.18125, F},  // 267 bishopOwnPawns
    {-0.034375, F},  // 268 bishopEnemyPawns
    {0.025625, F},  // 269 bishopOwnPromotion
    {0.136875, F},  // 270 bishopEnemyPromotion
    {-0.05, F},  // 271 rookOpenFile
    {-0.01125, F},  // 272 rookHalfOpenFile
    {-0.134375, F},  // 273 rookOwnPawnAhead
    {-0.399375, F},  // 274 rookEnemyPawnAhead
    {0.05625, F},  // 275 tempo
    // <<< END WEIGHT TABLE <<<
};

static_assert(std::size(table) == weight::size, "the weight table has 276 entries");

constexpr WeightVector values() {
    WeightVector v{};
    for (int i = 0; i < weight::size; ++i) v[i] = table[i].value;
    return v;
}

}  // namespace

constinit const WeightVector weights = values();

bool weight::isFixed(int index) {
    return index >= 0 && index < weight::size && table[index].fixed;
}

}  // namespace kovalt

// lane_paths.h — the span fills and the per-pixel lighting, written once over a lane set L
// (lanes.h) and instantiated per set: lane_paths.cpp for the build's four-lane set,
// lane_paths_avx2.cpp for AVX2.
//
// Every function here is a member of LanePaths<L>, so each set's instances are its own: the
// AVX2 ones are compiled for AVX2 (their file includes this one between ZOLM_AVX2_BEGIN and
// ZOLM_AVX2_END, after the headers below), and none of them can stand in for code that must
// run on any x86-64. Keep it so: nothing in this file that does not depend on L.
//
// A lane computes exactly what the one-pixel paths in spans.cpp and gl_shade_eval compute for
// its pixel: attribute k of a span is start + k·step in wrapping arithmetic (what k additions
// give), products keep their low 32 bits, and the float steps are the same, in the same order.
#pragma once

#include <utility>  // std::integer_sequence for the span table

#include "gl/lanes.h"
#include "gl/shade.h"
#include "gl/spans.h"

template <class L>
struct LanePaths {
    using I = typename L::I;
    using F = typename L::F;
    static constexpr int N = L::N;

    // --- Steps every span takes ----------------------------------------------------------------
    // Lane k holds value + k·step.
    static I from(fixed value, fixed step) { return L::add(L::splat(value), L::mul_low(L::iota(), L::splat(step))); }
    // What N additions of step add.
    static I steps(fixed step) { return L::splat(fixed(uint32_t(step) * uint32_t(N))); }
    // The lanes that lie inside a span with `left` pixels to go.
    static I inside(int32_t left) { return L::greater(L::splat(left), L::iota()); }

    // channel8 (kClamp) or the clamp-free conversion: the integer part of c·255.0.
    // The product with 0xFF00 is formed as x·2^16 − x·2^8, the same wrapping bits.
    template <bool kClamp>
    static I channel8(I c) {
        if (kClamp) c = L::min(L::max(c, L::zero()), L::splat(fixed_one));
        const I x = L::template shr<8>(c);
        return L::template shr<16>(L::sub(L::template shl<16>(x), L::template shl<8>(x)));
    }
    // pack of channels within 0..255 (low_byte first where they may not be).
    static I pack(I r, I g, I b, I a) {
        return L::or_(L::or_(L::template shl<24>(a), L::template shl<16>(r)), L::or_(L::template shl<8>(g), b));
    }
    static I low_byte(I c) { return L::and_(c, L::splat(0xFF)); }

    // One texel coordinate: (s >> 8) · size8, plus kRound, >> 16, wrapped by mask. kRound is 0
    // for sampler_t::texel and one half (0x8000) for texel_nearest.
    template <int32_t kRound>
    static I texel_coord(I s, uint32_t size8, int32_t mask) {
        I scaled = L::mul_low(L::template shr<8>(s), L::splat(int32_t(size8)));
        if (kRound != 0) scaled = L::add(scaled, L::splat(kRound));
        return L::and_(L::template shr<16>(scaled), L::splat(mask));
    }
    // The indices stay inside the block (the masks see to it), whatever s and t are.
    template <int32_t kRound>
    static I texel_index(const sampler_t& tex, I s, I t) {
        const I u = texel_coord<kRound>(s, tex.width8, tex.width_mask);
        const I v = texel_coord<kRound>(t, tex.height8, tex.height_mask);
        return L::add(u, L::shl_by(v, tex.width_shift));
    }
    template <int32_t kRound>
    static I texel(const sampler_t& tex, I s, I t) {
        return L::gather(reinterpret_cast<const int32_t*>(tex.pixels), texel_index<kRound>(tex, s, t));
    }
    // modulate on one channel: c · (the texel's byte at kShift) / 256.
    template <int kShift>
    static I modulate(I c, I texel) {
        return L::template shr<8>(L::mul_low(c, L::and_(L::template shr_logical<kShift>(texel), L::splat(0xFF))));
    }

    // --- Spans without per-pixel lighting (every mode but blending) ----------------------------
    // fill_span, N pixels at a time. A lane that fails the depth test keeps its colour and depth
    // words; lanes past the span's end are neither read nor written.
    template <bool kDepthTest, bool kDepthWrite, bool kGouraud, bool kTex, bool kClamp>
    static void fill_span(span_t& sp, const poly_modes_t& pm) {
        uint32_t* const color = sp.color;
        fixed* const depth = sp.depth;
        const sampler_t tex = pm.sampler;
        I z = from(sp.a[kZ], sp.step[kZ]), s = from(sp.a[kS], sp.step[kS]), t = from(sp.a[kT], sp.step[kT]);
        I r = from(sp.a[kR], sp.step[kR]), g = from(sp.a[kG], sp.step[kG]);
        I b = from(sp.a[kB], sp.step[kB]), a = from(sp.a[kA], sp.step[kA]);
        const I dz = steps(sp.step[kZ]), ds = steps(sp.step[kS]), dt = steps(sp.step[kT]);
        const I dr = steps(sp.step[kR]), dg = steps(sp.step[kG]), db = steps(sp.step[kB]), da = steps(sp.step[kA]);
        for (int32_t k = 0; k < sp.count; k += N) {
            const int32_t left = sp.count - k;
            I pass = L::and_(inside(left), L::greater(z, L::zero()));
            if (kDepthTest) pass = L::and_(pass, L::below(z, L::load_first(depth + k, left)));
            if (L::any(pass)) {
                I cr, cg, cb, ca;
                if (kGouraud) {
                    cr = channel8<kClamp>(r), cg = channel8<kClamp>(g), cb = channel8<kClamp>(b), ca = channel8<kClamp>(a);
                } else {
                    cr = L::splat(pm.flat8[0]), cg = L::splat(pm.flat8[1]);
                    cb = L::splat(pm.flat8[2]), ca = L::splat(pm.flat8[3]);
                }
                if (kTex) {
                    const I texel_words = texel<0>(tex, s, t);
                    cr = modulate<16>(cr, texel_words), cg = modulate<8>(cg, texel_words);
                    cb = modulate<0>(cb, texel_words), ca = modulate<24>(ca, texel_words);
                }
                // Every channel is already within 0..255 here.
                L::store_where(reinterpret_cast<int32_t*>(color + k), pass, pack(cr, cg, cb, ca), left);
                if (kDepthWrite) L::store_where(depth + k, pass, z, left);
            }
            z = L::add(z, dz);
            if (kTex) s = L::add(s, ds), t = L::add(t, dt);
            if (kGouraud) r = L::add(r, dr), g = L::add(g, dg), b = L::add(b, db), a = L::add(a, da);
        }
    }

    // --- Lighting --------------------------------------------------------------------------------
    // fixed_mul: arithmetic shifts, then the low 32 bits of the product.
    static I mul(I a, I b) { return L::mul_low(L::template shr<8>(a), L::template shr<8>(b)); }
    // vm_dot3 with a's components already shifted.
    static I dot_shifted(I ax, I ay, I az, I bx, I by, I bz) {
        const I x = L::mul_low(ax, L::template shr<8>(bx)), y = L::mul_low(ay, L::template shr<8>(by));
        return L::add(L::add(x, y), L::mul_low(az, L::template shr<8>(bz)));
    }
    static I zero_below(I v) { return L::and_(v, L::greater(v, L::zero())); }

    // vm_normalize3 per lane; zero vectors stay as they are. It works on the components
    // unscaled (x rather than x·2^-16), which gives the same bits with six fewer products: every
    // scaling there is by a power of two and no value nears the float range's ends (squares lie
    // within 2^0..2^64), so rounding commutes with it; 65536 / (2^16·len) is 1 / len, and
    // x·(1 / len) = 2^16·(x·2^-16·(1 / len)) to the bit. The length is 0 only for a zero vector,
    // whose results are NaN's conversion: the mask makes them 0 again. Every other result lies
    // within ±65536.
    static void normalize(I& x, I& y, I& z) {
        const F fx = L::to_float(x), fy = L::to_float(y), fz = L::to_float(z);
        const F len = L::fsqrt(L::fadd(L::fadd(L::fmul(fx, fx), L::fmul(fy, fy)), L::fmul(fz, fz)));
        const I keep = L::fgreater(len, L::splat_f(0.0f));
        const F inv = L::fdiv(L::splat_f(65536.0f), len);
        x = L::and_(keep, L::truncate(L::fmul(fx, inv)));
        y = L::and_(keep, L::truncate(L::fmul(fy, inv)));
        z = L::and_(keep, L::truncate(L::fmul(fz, inv)));
    }

    // gl_shade_power per lane: cached powers gathered at once; when a lane lies outside the
    // table or its entry is not computed yet (NaN), every lane goes through gl_shade_power,
    // which fills the entry.
    static F specular_power(const shade_setup_t& s, I e) {
        if (s.power_table && L::all(L::greater(L::splat(power_cache_t::kEntries), e))) {  // e ≥ 0 here
            const F k = L::gather_f(s.power_table, e);
            if (!L::any_nan(k)) return k;
        }
        int32_t lanes[N];
        float k[N];
        L::store(lanes, e);
        for (int q = 0; q < N; ++q) k[q] = gl_shade_power(s, lanes[q]);
        return L::load_f(k);
    }
    // specular_share per lane, with the power p as gl_shade_power gives it: gl_shade_eval's
    // trunc(min(p·2^-16·c, 1)·65536) is trunc(min(p·c, 65536)) to the bit, as scaling by a power
    // of two commutes with rounding (a product small enough to leave the normal range truncates
    // to 0 either way). p is never NaN, so the minimum caps as the comparison does; the result
    // lies within 0..65536.
    static I specular_share(F p, float channel) {
        return L::truncate(L::fmin(L::fmul(p, L::splat_f(channel)), L::splat_f(65536.0f)));
    }

    // The lighting of up to kGroups groups of lanes: gl_shade_eval on every lane, each step done
    // for all the groups before the next, so that the long chains of square roots and divisions
    // of different groups overlap instead of waiting on each other. Per lane the steps and
    // their order are gl_shade_eval's, but for what is the same for every pixel: the normal's
    // shift for the dot products is done once, and when the three specular channels are equal
    // (a white or grey highlight) their share is computed once.
    static constexpr int kGroups = 64 / N;
    struct batch_t {
        int count = 0;                            // groups held
        I px[kGroups], py[kGroups], pz[kGroups];  // eye-space points (w = 1.0)
        I nx[kGroups], ny[kGroups], nz[kGroups];  // normals (shade leaves them shifted by 8)
        I r[kGroups], g[kGroups], b[kGroups];     // out: the lit channels (alpha: lit_alpha)
    };
    static fixed lit_alpha(const shade_setup_t& s) { return s.lighting ? s.diffuse[3] : s.ambient[3]; }
    static void shade(const shade_setup_t& s, batch_t& t, bool normalise) {
        const int m = t.count;
        for (int q = 0; q < m; ++q) t.r[q] = L::splat(s.ambient[0]), t.g[q] = L::splat(s.ambient[1]), t.b[q] = L::splat(s.ambient[2]);
        if (!s.lighting) return;
        if (normalise)
            for (int q = 0; q < m; ++q) normalize(t.nx[q], t.ny[q], t.nz[q]);
        // Every dot product takes the normal shifted as fixed_mul shifts it: done once.
        for (int q = 0; q < m; ++q)
            t.nx[q] = L::template shr<8>(t.nx[q]), t.ny[q] = L::template shr<8>(t.ny[q]), t.nz[q] = L::template shr<8>(t.nz[q]);
        I vx[kGroups], vy[kGroups], vz[kGroups];
        for (int q = 0; q < m; ++q) {
            vx[q] = L::zero(), vy[q] = L::zero(), vz[q] = L::splat(fixed_one);
            if (!s.local_viewer) continue;
            vx[q] = t.px[q], vy[q] = t.py[q], vz[q] = t.pz[q];
            normalize(vx[q], vy[q], vz[q]);
            vx[q] = L::sub(L::zero(), vx[q]), vy[q] = L::sub(L::zero(), vy[q]), vz[q] = L::sub(L::zero(), vz[q]);
        }
        const bool grey = s.specular_f[0] == s.specular_f[1] && s.specular_f[1] == s.specular_f[2];
        for (int i = 0; i < s.light_count; ++i) {
            const I diffuse_r = L::splat(s.diffuse[0]), diffuse_g = L::splat(s.diffuse[1]), diffuse_b = L::splat(s.diffuse[2]);
            I hx[kGroups], hy[kGroups], hz[kGroups];
            for (int q = 0; q < m; ++q) {
                I lx, ly, lz;
                if (s.positional[i]) {
                    lx = L::sub(L::splat(s.light_pos[i].x), t.px[q]);
                    ly = L::sub(L::splat(s.light_pos[i].y), t.py[q]);
                    lz = L::sub(L::splat(s.light_pos[i].z), t.pz[q]);
                    normalize(lx, ly, lz);
                } else {
                    lx = L::splat(s.light_dir[i].x), ly = L::splat(s.light_dir[i].y), lz = L::splat(s.light_dir[i].z);
                }
                const I d = zero_below(dot_shifted(t.nx[q], t.ny[q], t.nz[q], lx, ly, lz));
                t.r[q] = L::add(t.r[q], mul(diffuse_r, d));
                t.g[q] = L::add(t.g[q], mul(diffuse_g, d));
                t.b[q] = L::add(t.b[q], mul(diffuse_b, d));
                hx[q] = L::add(lx, vx[q]), hy[q] = L::add(ly, vy[q]), hz[q] = L::add(lz, vz[q]);
            }
            if (!s.specular) continue;
            I e[kGroups];
            for (int q = 0; q < m; ++q) {
                normalize(hx[q], hy[q], hz[q]);
                e[q] = zero_below(dot_shifted(t.nx[q], t.ny[q], t.nz[q], hx[q], hy[q], hz[q]));
            }
            for (int q = 0; q < m; ++q) {
                const F p = specular_power(s, e[q]);
                const I red = specular_share(p, s.specular_f[0]);
                t.r[q] = L::add(t.r[q], red);
                t.g[q] = L::add(t.g[q], grey ? red : specular_share(p, s.specular_f[1]));
                t.b[q] = L::add(t.b[q], grey ? red : specular_share(p, s.specular_f[2]));
            }
        }
        const I one = L::splat(fixed_one);  // the cap at 1.0: a signed minimum
        for (int q = 0; q < m; ++q) t.r[q] = L::min(t.r[q], one), t.g[q] = L::min(t.g[q], one), t.b[q] = L::min(t.b[q], one);
    }

    // --- Spans with per-pixel lighting -----------------------------------------------------------
    // fill_span_phong, N neighbouring pixels at a time. The groups with a lane to draw are
    // gathered and lit kGroups at a time, then written: each pixel reads and writes only its own
    // colour and depth words, so deferring the writes changes nothing. All lanes of a group are
    // lit, and only those that pass the depth test and lie inside the span are written, each from
    // its own lighting (lighting a pixel that is then dropped writes nothing; it may fill a
    // specular power cache entry, which holds the same value whenever it is filled).
    struct pending_t {
        int32_t at[kGroups], left[kGroups];  // first pixel, pixels to the span's end
        I pass[kGroups], z[kGroups], s[kGroups], t[kGroups];
    };
    static void fill_span_phong(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade_setup,
                                const phong_modes_t& m) {
        const span_normal_t normal_of_span = span_normal_of(sp, m.tex_normals);
        lit_attrs_t attrs(sp, m.tex_normals || m.tex_modulate, !normal_of_span.constant && !m.tex_normals);
        // A constant normal and the texels' made unit normals are unit already.
        const bool normalise = !normal_of_span.constant && !(m.tex_normals && pm.sampler.unit_normals);
        batch_t batch;
        pending_t pending;
        for (int32_t k = 0; k < sp.count;) {
            k = gather_groups(sp, pm, m, normal_of_span, attrs, k, batch, pending);
            if (batch.count) write_lit(sp, pm, shade_setup, m, normalise, batch, pending);
        }
    }

    // The attributes a lit span reads, on the lanes of one group, and their steps to the next
    // group; only those the span reads are stepped (the colour never is).
    struct lit_attrs_t {
        I z, s, t, ex, ey, ez, nx, ny, nz;
        I dz, ds, dt, dex, dey, dez, dnx, dny, dnz;
        bool texture, normals;
        lit_attrs_t(const span_t& sp, bool texture_read, bool normals_read)
            : z(from(sp.a[kZ], sp.step[kZ])), s(from(sp.a[kS], sp.step[kS])), t(from(sp.a[kT], sp.step[kT])),
              ex(from(sp.a[kEx], sp.step[kEx])), ey(from(sp.a[kEy], sp.step[kEy])), ez(from(sp.a[kEz], sp.step[kEz])),
              nx(from(sp.a[kNx], sp.step[kNx])), ny(from(sp.a[kNy], sp.step[kNy])), nz(from(sp.a[kNz], sp.step[kNz])),
              dz(steps(sp.step[kZ])), ds(steps(sp.step[kS])), dt(steps(sp.step[kT])), dex(steps(sp.step[kEx])),
              dey(steps(sp.step[kEy])), dez(steps(sp.step[kEz])), dnx(steps(sp.step[kNx])), dny(steps(sp.step[kNy])),
              dnz(steps(sp.step[kNz])), texture(texture_read), normals(normals_read) {}
        void next() {
            z = L::add(z, dz), ex = L::add(ex, dex), ey = L::add(ey, dey), ez = L::add(ez, dez);
            if (texture) s = L::add(s, ds), t = L::add(t, dt);
            if (normals) nx = L::add(nx, dnx), ny = L::add(ny, dny), nz = L::add(nz, dnz);
        }
    };

    // Adds the groups from pixel k on that have a pixel to draw to the batch, until it is full
    // or the span ends; returns the first pixel not looked at. It calls nothing, so that the
    // attributes can stay in registers (WebAssembly's compiler keeps nothing in them across a
    // call).
    static int32_t gather_groups(const span_t& sp, const poly_modes_t& pm, const phong_modes_t& m,
                                 const span_normal_t& normal_of_span, lit_attrs_t& a, int32_t k, batch_t& batch,
                                 pending_t& pending) {
        const fixed* const components = texel_normal_components();
        for (; k < sp.count && batch.count < kGroups; k += N, a.next()) {
            const int32_t left = sp.count - k;
            I pass = L::and_(inside(left), L::greater(a.z, L::zero()));
            if (m.depth_test) pass = L::and_(pass, L::below(a.z, L::load_first(sp.depth + k, left)));
            if (!L::any(pass)) continue;
            const int q = batch.count++;
            if (m.tex_normals && pm.sampler.unit_normals) {  // the texel_nearest's unit normal, 3 words a texel
                const I at = texel_index<0x8000>(pm.sampler, a.s, a.t);
                const I word = L::add(L::add(at, at), at);
                const fixed* const unit = pm.sampler.unit_normals;
                batch.nx[q] = L::gather(unit, word), batch.ny[q] = L::gather(unit + 1, word);
                batch.nz[q] = L::gather(unit + 2, word);
            } else if (m.tex_normals) {  // texel_nearest, then the table: x from red, y from blue, z from green
                const I texel_words = texel<0x8000>(pm.sampler, a.s, a.t);
                const I byte = L::splat(0xFF);
                batch.nx[q] = L::gather(components, L::and_(L::template shr_logical<16>(texel_words), byte));
                batch.ny[q] = L::gather(components, L::and_(texel_words, byte));
                batch.nz[q] = L::gather(components, L::and_(L::template shr_logical<8>(texel_words), byte));
            } else if (normal_of_span.constant) {
                const vec4x_t& n = normal_of_span.unit;
                batch.nx[q] = L::splat(n.x), batch.ny[q] = L::splat(n.y), batch.nz[q] = L::splat(n.z);
            } else {
                batch.nx[q] = a.nx, batch.ny[q] = a.ny, batch.nz[q] = a.nz;
            }
            batch.px[q] = a.ex, batch.py[q] = a.ey, batch.pz[q] = a.ez;
            pending.at[q] = k, pending.left[q] = left;
            pending.pass[q] = pass, pending.z[q] = a.z, pending.s[q] = a.s, pending.t[q] = a.t;
        }
        return k;
    }

    // Lights the batch and writes its groups: lit_channel8, modulate and pack on the lanes, or
    // blending lane by lane.
    static void write_lit(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade_setup, const phong_modes_t& m,
                          bool normalise, batch_t& batch, const pending_t& pending) {
        shade(shade_setup, batch, normalise);
        const I alpha = channel8<false>(L::splat(lit_alpha(shade_setup)));
        for (int q = 0; q < batch.count; ++q) {
            const int32_t k = pending.at[q], left = pending.left[q];
            I c[4] = {channel8<false>(batch.r[q]), channel8<false>(batch.g[q]), channel8<false>(batch.b[q]), alpha};
            if (!m.blend) {
                if (m.tex_modulate) {
                    const I texel_words = texel<0>(pm.sampler, pending.s[q], pending.t[q]);
                    c[0] = modulate<16>(c[0], texel_words), c[1] = modulate<8>(c[1], texel_words);
                    c[2] = modulate<0>(c[2], texel_words), c[3] = modulate<24>(c[3], texel_words);
                }
                for (I& channel : c) channel = low_byte(channel);  // lit channels may leave 0..255
                L::store_where(reinterpret_cast<int32_t*>(sp.color + k), pending.pass[q], pack(c[0], c[1], c[2], c[3]), left);
            } else {
                blend_lanes(sp.color + k, pm, m, c, pending.s[q], pending.t[q], L::bits(pending.pass[q]));
            }
            if (m.depth_write) L::store_where(sp.depth + k, pending.pass[q], pending.z[q], left);
        }
        batch.count = 0;
    }

    // The blended pixels of a group: modulate and blend as the one-pixel span does, on the lanes
    // set in `passing`.
    static void blend_lanes(uint32_t* color, const poly_modes_t& pm, const phong_modes_t& m, const I (&c)[4], I s,
                            I t, int passing) {
        int32_t channel[4][N], ss[N], ts[N];
        for (int i = 0; i < 4; ++i) L::store(channel[i], c[i]);
        L::store(ss, s);
        L::store(ts, t);
        for (int q = 0; q < N; ++q) {
            if (!(passing >> q & 1)) continue;
            int32_t cr = channel[0][q], cg = channel[1][q], cb = channel[2][q], ca = channel[3][q];
            if (m.tex_modulate) ::modulate(cr, cg, cb, ca, pm.sampler.texel(ss[q], ts[q]));
            color[q] = pm.blender.blend(cr, cg, cb, ca, color[q]);
        }
    }

    // --- The set's record --------------------------------------------------------------------------
    template <int kIndex>
    static constexpr span_fn entry() {
        if constexpr ((kIndex & kSpanBlend) != 0)
            return nullptr;  // blending stays with the one-pixel spans
        else
            return &fill_span<(kIndex & kSpanDepthTest) != 0, (kIndex & kSpanDepthWrite) != 0,
                              (kIndex & kSpanSmooth) != 0, (kIndex & kSpanTexture) != 0, (kIndex & kSpanInRange) == 0>;
    }
    template <int... kIndex>
    static constexpr span_table_t table(std::integer_sequence<int, kIndex...>) {
        return {entry<kIndex>()...};
    }

    // The lighting of eight points, in groups of N (the tests' way in).
    static void shade8(const shade_setup_t& s, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                       fixed (*out)[8]) {
        batch_t batch;
        for (int q = 0; q < 8 / N; ++q) {
            batch.px[q] = L::load(p[0] + q * N), batch.py[q] = L::load(p[1] + q * N), batch.pz[q] = L::load(p[2] + q * N);
            batch.nx[q] = L::load(n[0] + q * N), batch.ny[q] = L::load(n[1] + q * N), batch.nz[q] = L::load(n[2] + q * N);
        }
        batch.count = 8 / N;
        shade(s, batch, normalise);
        for (int q = 0; q < 8 / N; ++q) {
            L::store(out[0] + q * N, batch.r[q]), L::store(out[1] + q * N, batch.g[q]), L::store(out[2] + q * N, batch.b[q]);
            L::store(out[3] + q * N, L::splat(lit_alpha(s)));
        }
    }
    static void normalize8(fixed* x, fixed* y, fixed* z) {
        for (int q = 0; q < 8; q += N) {
            I lx = L::load(x + q), ly = L::load(y + q), lz = L::load(z + q);
            normalize(lx, ly, lz);
            L::store(x + q, lx), L::store(y + q, ly), L::store(z + q, lz);
        }
    }

    static constexpr lane_paths_t paths() {
        return {table(std::make_integer_sequence<int, kSpanTableSize>{}), &fill_span_phong, &shade8, &normalize8};
    }
};

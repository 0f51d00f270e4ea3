// demo.h — the timeline: registered parts with their instances and time-keyed parameters,
// and the frame targets the running part draws into.
//
// Everything here is file-level state of the demo module, one instance, single-threaded.
// Call order: add_part (start-up), then the script's add_part_inst / set_part_param,
// then init_demo once, then one frame composition per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

struct Part {
    bool (*init_func)() = nullptr;                       // false aborts start-up
    void (*run_func)(uint32_t time, int32_t param) = nullptr;  // draws one frame into fb
};

// Everything known about one registered part; instance j is element j of the inst_ sequences,
// parameter key k is element k of the param_ sequences.
struct PStruct {
    Part part;
    std::vector<uint32_t> inst_start;  // inclusive, demo ms
    std::vector<uint32_t> inst_end;    // exclusive, demo ms
    std::vector<bool> inst_local;      // run function gets time since the instance's start
    std::vector<uint32_t> param_time;
    std::vector<int32_t> param_value;
};

void add_part(Part part, const std::string& name);
void add_part_inst(const std::string& name, uint32_t start, uint32_t end, bool local);
void set_part_param(const std::string& name, uint32_t time, int32_t value);
int32_t get_part_param(unsigned index, uint32_t time);
bool init_demo();
void end_demo_at(uint32_t time);

// Frame targets: the 640 x 480 buffer the running part draws into. fb, cfb and
// fbimg->pixels all address the same cleared buffer while a part runs.
extern uint32_t* fb;
extern uint32_t* cfb;
extern Image* fbimg;

#!/usr/bin/env python3
"""Who held the CPU while a real-time thread waited, from a scheduler trace.

Record the switches of the real-time threads while rt_bench (or the program) runs, as root:

    mount -t tracefs nodev /sys/kernel/tracing 2>/dev/null
    cd /sys/kernel/tracing
    echo mono > trace_clock; echo > trace; echo 32768 > buffer_size_kb
    echo 'prev_prio < 100 || next_prio < 100' > events/sched/sched_switch/filter
    echo 1 > events/sched/sched_switch/enable; echo 1 > tracing_on
    ... run ...
    echo 0 > tracing_on; cp trace /tmp/switches.txt

then: preemptors.py /tmp/switches.txt [--over MS] [--name THREAD]

Each time a real-time thread (kernel priority under 100) was switched out still runnable and
stayed out longer than --over ms (1 by default), it lists what ran on its CPU meanwhile. Where
every CPU's gauge sleeper "ran" for the same milliseconds, the virtual machine itself was not
running. The summary counts the long waits by who preempted: a thread of the program there is
a fault of the program; the gauge's sleepers and the JACK servers are not.
"""
import argparse
import collections
import re

SWITCH = re.compile(r'^\s*(.+?)-(\d+)\s+\[(\d+)\].*?\s([\d.]+): sched_switch: prev_comm=(.+?) prev_pid=(\d+) '
                    r'prev_prio=(\d+) prev_state=(\S+) ==> next_comm=(.+?) next_pid=(\d+) next_prio=(\d+)')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('trace')
    ap.add_argument('--over', type=float, default=1.0)
    ap.add_argument('--name', default=None, help='only threads whose name holds this')
    ap.add_argument('--most', type=int, default=30)
    a = ap.parse_args()
    ev = []
    for line in open(a.trace, errors='replace'):
        m = SWITCH.match(line)
        if m:
            ev.append((float(m.group(4)), int(m.group(3)), m.group(5), int(m.group(6)), int(m.group(7)),
                       m.group(8), m.group(9), int(m.group(10)), int(m.group(11))))
    out = {}
    waits = []
    for i, (t, cpu, pc, pp, pprio, pstate, nc, npid, nprio) in enumerate(ev):
        if npid in out:
            t0, c0, i0, name, by = out.pop(npid)
            if t - t0 > a.over / 1e3:
                runs = [e for e in ev[i0:i + 1] if e[1] == c0]
                ran = ['%s %.2f ms' % (x[6], (y[0] - x[0]) * 1e3) for x, y in zip(runs, runs[1:])]
                waits.append((t - t0, name, npid, c0, cpu, t0, by, ran))
        if pprio < 100 and pstate.startswith('R') and (a.name is None or a.name in pc):
            out[pp] = (t, cpu, i, pc, nc)
    waits.sort(reverse=True)
    for w, name, pid, c0, c1, t0, by, ran in waits[:a.most]:
        print('%7.3f ms  %s/%d cpu%d->cpu%d at %.6f, preempted by %s; on cpu%d meanwhile: %s'
              % (w * 1e3, name, pid, c0, c1, t0, by, c0, ' | '.join(ran[:8]) or 'nothing traced'))
    print('waits past %.1f ms by who preempted: %s' % (
        a.over, ', '.join('%s %d' % kv for kv in collections.Counter(w[6] for w in waits).most_common())))


if __name__ == '__main__':
    main()

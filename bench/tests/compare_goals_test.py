#!/usr/bin/env python3
"""The goals the bench checks (compare_run.py --check, compare_open.py --check),
each limit on both sides, on figures made up for the purpose.

  python3 bench/tests/compare_goals_test.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import compare_open  # noqa: E402
import compare_run  # noqa: E402

RECOVERY = {"median": 1.003, "within": 1000, "values": 1100}


def size(n, cold_wall=0.4, cpu=2.4, peak=250.0, lo=25.0, recovery=RECOVERY):
    runs = [{"wall": cold_wall, "cpu": cpu, "peak_mib": peak}]
    return {"analyses": n, "lo_load_s": lo, "recovery": dict(recovery), "cold": compare_run.summarise(runs),
            "warm": compare_run.summarise([{"wall": cold_wall / 2, "cpu": cpu, "peak_mib": peak + 40}])}


class RunGoals(unittest.TestCase):
    def failures(self, **big):
        return compare_run.goal_failures([size(30), size(500, **big)])

    def test_each_limit_on_both_sides(self):
        # (figures of the largest size, whether a goal is missed, the word naming it)
        cases = [
            ({}, False, None),
            ({"cold_wall": 0.5, "cpu": 2.5}, False, None),            # 2 % of 25 s exactly, 5 cores
            ({"cold_wall": 0.501, "cpu": 2.6}, True, "open"),         # just over 2 %
            ({"peak": 262.2}, False, None),                           # 274.9 MB (10^6 bytes)
            ({"peak": 262.3}, True, "peak memory"),                   # 275.04 MB
            ({"cold_wall": 0.4, "cpu": 1.99}, True, "cores busy"),    # 4.975 cores: the figure, not its rounding
            ({"cold_wall": 0.4, "cpu": 2.0}, False, None),
        ]
        for big, missed, word in cases:
            with self.subTest(big=big):
                found = self.failures(**big)
                self.assertEqual(bool(found), missed, found)
                if word:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(word, found[0])

    def test_the_cold_run_counts_not_the_warm_one(self):
        big = size(500, cold_wall=0.6, cpu=3.3)  # 2.4 % cold, 1.2 % warm
        found = compare_run.goal_failures([size(30), big])
        self.assertEqual(len(found), 1, found)
        self.assertIn("cold run", found[0])

    def test_the_peak_is_the_median_of_the_cold_runs(self):
        for peaks, missed in [((250.0, 276.0, 262.0), False), ((276.0, 263.0, 262.0), True)]:
            with self.subTest(peaks=peaks):
                big = size(500)
                big["cold"] = compare_run.summarise([{"wall": 0.4, "cpu": 2.4, "peak_mib": p} for p in peaks])
                found = compare_run.goal_failures([size(30), big])
                self.assertEqual(bool(found), missed, found)

    def test_recovery_like_the_smallest_size(self):
        cases = [
            ({"median": 1.003 * 1.0099, "within": 1000, "values": 1100}, False),
            ({"median": 1.003 * 1.0101, "within": 1000, "values": 1100}, True),
            ({"median": 1.003, "within": 901, "values": 1100}, False),   # share 0.819 against 0.909: within 10 %
            ({"median": 1.003, "within": 899, "values": 1100}, True),
        ]
        for recovery, missed in cases:
            with self.subTest(recovery=recovery):
                found = compare_run.goal_failures([size(30), size(500, recovery=recovery)])
                self.assertEqual(bool(found), missed, found)

    def test_medians_of_the_runs(self):
        # (The goals are on medians of the runs, the peak memory too: one run's peak scatters.)
        s = compare_run.summarise([{"wall": 0.5, "cpu": 2.0, "peak_mib": 260},
                                   {"wall": 0.4, "cpu": 3.0, "peak_mib": 270},
                                   {"wall": 0.9, "cpu": 2.5, "peak_mib": 250}])
        self.assertEqual((s["wall_s"], s["cpu_s"], s["peak_mib"], s["highest_peak_mib"]), (0.5, 2.5, 260, 270))
        self.assertAlmostEqual(s["cores_busy"], 5.0)


class OpenGoal(unittest.TestCase):
    def test_the_limit_on_both_sides(self):
        self.assertIsNone(compare_open.goal_failure(0.3, 20.0))      # 1.5 % exactly
        self.assertIsNone(compare_open.goal_failure(0.299, 20.0))
        self.assertIn("1.5 %", compare_open.goal_failure(0.301, 20.0))


if __name__ == "__main__":
    unittest.main()

import { useEffect, useRef } from 'preact/hooks';

// Calls `work` now and every `ms` while the component is shown and `active`;
// a call still running is not overlapped by the next.
export function usePoll(work: () => Promise<void>, ms: number, active = true) {
  const latest = useRef(work);
  latest.current = work;
  useEffect(() => {
    if (!active) return;
    let inFlight = false;
    let stopped = false;
    const tick = async () => {
      if (inFlight || stopped) return;
      inFlight = true;
      try {
        await latest.current();
      } finally {
        inFlight = false;
      }
    };
    void tick();
    const timer = setInterval(tick, ms);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [ms, active]);
}
